#pragma once
// The contact window as a window (skin contact_info.ui, "联系人详情" / "添加联系人"). The logic
// (CContactInfo) decides; the window shows the panel it is told and hands "ButtonEdit",
// "ButtonSave" (with the texts of the edit fields), "ButtonCancel" and "btnClosed" back to it.
// Closing it through the window system is the same as "btnClosed".
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/contact_info.h"

namespace Ui {
class ContactInfoSkin;
}

namespace tvk {

class ContactWindow : public QWidget {
    Q_OBJECT
  public:
    ContactWindow(CContactInfo& logic, QWidget* mainWindow);
    ~ContactWindow() override;

    // The logic is gone: buttons no longer reach it.
    void Detach();
    void SetTitle(const QString& title);
    void ShowDetails(const ContactDetails& details);
    void ShowEditor(const ContactFields& fields);
    // Over the middle of the main window.
    void Place();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Save();

    CContactInfo* logic_;
    std::unique_ptr<Ui::ContactInfoSkin> ui_;
};

// The ContactWindowView the logic owns; the window goes with it.
class HeldWhileLocked;

class QtContactView : public ContactWindowView {
  public:
    // While the program is locked, `held` keeps the window from showing until the unlock (a call's
    // window may ask for it over the lock screen).
    QtContactView(CContactInfo& logic, QWidget* mainWindow, HeldWhileLocked& held);
    ~QtContactView() override;

    void SetTitle(const std::u16string& title) override;
    void ShowDetails(const ContactDetails& details) override;
    void ShowEditor(const ContactFields& fields) override;
    void Show() override;
    void Close() override;

    ContactWindow* Window() const { return window_; }

  private:
    QPointer<ContactWindow> window_;
    HeldWhileLocked& held_;
    // Whether the window was closed: a show that waited for the unlock then does nothing.
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
};

}  // namespace tvk
