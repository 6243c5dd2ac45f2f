#pragma once
// The lock screen "VLayoutLock" over the main window: the stored accounts in "ComboAcount", the
// password in "EditPassword", "ButtonUnlock", "ButtonForget", and the remember-password check box
// the program adds the first time the screen is shown (14 x 14 at 400, 480).
//
// A remembered password is never available in the clear (only its salted hash is stored), so
// the password field shows a masked placeholder instead, and unlocking asks the hub to accept the
// remembered password of the chosen account until the user types something.
#include <QObject>
#include <functional>
#include <vector>

#include "data/records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tvk {

class LockHost;

class LockScreen : public QObject {
    Q_OBJECT
  public:
    LockScreen(LockHost& lock, QWidget* panel);

    void Show(const std::vector<CTvkAccount>& accounts, const CTvkAccount& current);
    void Hide();
    bool IsShown() const;
    // True while the password field stands for the chosen account's remembered password.
    bool UsingRememberedPassword() const { return remembered_; }
    QCheckBox* RememberBox() const { return remember_; }
    // True while the hub answers "ButtonUnlock" or "ButtonForget": what it shows then (a wrong
    // password) belongs to the lock screen.
    bool Answering() const { return answering_; }

  signals:
    // The lock screen went away at the user's unlock or forgotten password, the hub's answer done.
    void unlocked();

  private:
    void Unlock();
    void Forget();
    void OfferRemembered();
    // Asks the hub, then tells whether the lock screen went.
    void Answer(const std::function<void()>& ask);

    LockHost& lock_;
    QWidget* panel_;
    QComboBox* accountsBox_;
    QLineEdit* password_;
    QCheckBox* remember_ = nullptr;
    std::vector<CTvkAccount> accounts_;
    bool remembered_ = false;
    bool answering_ = false;
};

}  // namespace tvk
