/*
 * Drives the lock panel found in the main window. The constructor looks up its combo box, password
 * edit and buttons by object name, then hides the panel. Show fills the accounts and restores the
 * remember box. Unlock and Forget pass the chosen account to LockHost through Answer, which emits
 * unlocked only if the hub's handling left the panel hidden. remembered_ records whether an empty
 * password field stands for the stored password: OfferRemembered recomputes it for each account,
 * and typing clears it.
 */
#include "ui/lock_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "app/lock_host.h"
#include "ui/qt_text.h"

namespace tvk {
namespace {

const QString kRememberedPlaceholder = QStringLiteral("●●●●●●（已记住密码）");

}  // namespace

LockScreen::LockScreen(LockHost& lock, QWidget* panel)
    : QObject(panel),
      lock_(lock),
      panel_(panel),
      accountsBox_(panel->findChild<QComboBox*>(QStringLiteral("ComboAcount"))),
      password_(panel->findChild<QLineEdit*>(QStringLiteral("EditPassword"))) {
    connect(panel->findChild<QPushButton*>(QStringLiteral("ButtonUnlock")), &QPushButton::clicked, this,
            &LockScreen::Unlock);
    connect(panel->findChild<QPushButton*>(QStringLiteral("ButtonForget")), &QPushButton::clicked, this,
            &LockScreen::Forget);
    connect(password_, &QLineEdit::returnPressed, this, &LockScreen::Unlock);
    // Typing replaces the remembered password.
    connect(password_, &QLineEdit::textEdited, this, [this] {
        remembered_ = false;
        password_->setPlaceholderText(QStringLiteral("请输入本地密码"));
    });
    // Switching accounts re-evaluates the remembered offer only while nothing is typed, so a typed
    // password is kept.
    connect(accountsBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (password_->text().isEmpty())
            OfferRemembered();
    });
    panel_->hide();
}

void LockScreen::Show(const std::vector<CTvkAccount>& accounts, const CTvkAccount& current) {
    accounts_ = accounts;
    panel_->show();
    panel_->raise();
    password_->clear();
    // The check box and its label are created on the first Show only and reused afterwards, so
    // repeated Show calls never stack them.
    if (!remember_) {
        remember_ = new QCheckBox(panel_);
        remember_->setObjectName(QStringLiteral("CheckRemember"));
        remember_->setGeometry(400, 480, 14, 14);
        remember_->setToolTip(QStringLiteral("记住密码"));
        auto* label = new QLabel(QStringLiteral("记住密码"), panel_);
        label->setObjectName(QStringLiteral("labelRemember"));
        label->setGeometry(420, 474, 100, 26);
        remember_->show();
        label->show();
    }
    remember_->setChecked(current.rmdpsd_local != 0);

    // The combo's signals are blocked while it is refilled, so the index handler does not run for
    // each added item; OfferRemembered is called once explicitly afterwards.
    const QSignalBlocker block(accountsBox_);
    accountsBox_->clear();
    // Falls back to the first account when `current` is not in the list.
    int selected = 0;
    for (size_t i = 0; i < accounts.size(); ++i) {
        accountsBox_->addItem(ToQ(accounts[i].acount));
        if (accounts[i].acount == current.acount)
            selected = static_cast<int>(i);
    }
    accountsBox_->setCurrentIndex(selected);
    OfferRemembered();
    password_->setFocus();
}

void LockScreen::OfferRemembered() {
    const int i = accountsBox_->currentIndex();
    // All conditions must hold: the box exists and is checked, the index is valid (it is -1 on an
    // empty combo), and the account is flagged with a non-empty stored password.
    remembered_ = remember_ && remember_->isChecked() && i >= 0 &&
                  static_cast<size_t>(i) < accounts_.size() &&
                  accounts_[static_cast<size_t>(i)].rmdpsd_local != 0 &&
                  !accounts_[static_cast<size_t>(i)].passwordlocal.empty();
    password_->setPlaceholderText(remembered_ ? kRememberedPlaceholder : QStringLiteral("请输入本地密码"));
}

void LockScreen::Hide() {
    panel_->hide();
}

bool LockScreen::IsShown() const {
    return !panel_->isHidden();
}

void LockScreen::Unlock() {
    // The remembered password is requested only while the field is still empty; any typed text is
    // sent instead.
    const bool useRemembered = remembered_ && password_->text().isEmpty();
    Answer([&] {
        lock_.Unlock(FromQ(accountsBox_->currentText()), FromQ(password_->text()),
                     remember_ && remember_->isChecked(), useRemembered);
    });
}

void LockScreen::Forget() {
    Answer([&] { lock_.ForgotPassword(FromQ(accountsBox_->currentText())); });
}

void LockScreen::Answer(const std::function<void()>& ask) {
    // answering_ is true only for the duration of the hub call; afterwards, IsShown tells whether
    // the hub hid the panel.
    answering_ = true;
    ask();
    answering_ = false;
    if (!IsShown())
        emit unlocked();
}

}  // namespace tvk
