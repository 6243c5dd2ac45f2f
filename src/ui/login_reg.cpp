/*
 * Implements the account window. The constructor restricts the number and code fields to digits,
 * wires each button to a form read followed by a CloudAccountHost call, and opens the requested
 * panel. The hub answers through the AccountWindowView overrides, which switch panels, fill edits
 * or tips looked up by object name, and set the remember state. remembered_ marks that an empty
 * login password stands for the stored one, and editing the password or the account clears it.
 * closeEvent sets closing_, so IsClosing reports the window going away.
 */
#include "ui/login_reg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "app/cloud_account_host.h"
#include "ui/dialog_rules.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_login.h"

namespace tvk {
namespace {

const QString kRememberedPlaceholder = QStringLiteral("●●●●●●（已记住密码）");
const QString kPasswordPlaceholder = QStringLiteral("请输入密码");

}  // namespace

CLoginRegUI::CLoginRegUI(CloudAccountHost& cloud, QWidget* mainWindow, AccountPanel panel)
    : QWidget(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      cloud_(cloud),
      ui_(std::make_unique<Ui::LoginRegSkin>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CLoginRegUI"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    setFixedSize(420, 380);
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    MakeDraggable(ui_->dlgTitle);
    // Phone numbers and codes take digits only.
    for (QLineEdit* e : {ui_->edit_login_acount, ui_->edit_reg_acount, ui_->edit_reg_captcha,
                         ui_->edit_find_acount, ui_->edit_find_captcha}) {
        // The pattern "[0-9]*" also accepts an empty field, so a field can still be cleared; each
        // validator is parented to its own edit.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    }
    Connect();
    // Enter presses the shown panel's own button (only the shown one counts), Esc closes.
    for (QPushButton* b : {ui_->button_login_login, ui_->button_reg_register, ui_->button_find_resetpwd})
        b->setDefault(true);
    ApplyDialogRules(this);
    // Centred over the main window; this follows setFixedSize, so width() and height() are already
    // 420 and 380.
    move(mainWindow->geometry().center() - QPoint(width() / 2, height() / 2));
    Open(panel);
}

CLoginRegUI::~CLoginRegUI() = default;

void CLoginRegUI::Connect() {
    // Connects a button's clicked signal to a lambda, with this window as context, so the
    // connection ends when the window is deleted.
    auto on = [this](QAbstractButton* button, auto fn) {
        connect(button, &QAbstractButton::clicked, this, fn);
    };
    on(ui_->btnClosed, [this] { close(); });
    on(ui_->button_login_reg, [this] { ShowPanel(AccountPanel::kRegister); });
    on(ui_->button_login_findpwd, [this] { ShowPanel(AccountPanel::kFindPassword1); });
    on(ui_->button_reg_login, [this] { ShowPanel(AccountPanel::kLogin); });
    on(ui_->button_login_login, [this] {
        LoginForm form;
        form.acount = FromQ(Text("edit_login_acount"));
        form.password = FromQ(Text("edit_login_pwd"));
        form.remember = ui_->check_login_rmdpsd->isChecked();
        // The stored password is requested only if remembered_ is set and the field is empty;
        // typed text always wins.
        form.remembered = remembered_ && form.password.empty();
        cloud_.Login(form);
    });
    on(ui_->button_reg_getcaptcha, [this] { cloud_.RequestRegisterCode(FromQ(Text("edit_reg_acount"))); });
    on(ui_->button_reg_register, [this] {
        // Aggregate order matters: account, code, nickname, password, then confirmation, each read
        // by its edit's object name.
        cloud_.Register({FromQ(Text("edit_reg_acount")), FromQ(Text("edit_reg_captcha")),
                         FromQ(Text("edit_reg_nickname")), FromQ(Text("edit_reg_pwd")),
                         FromQ(Text("edit_reg_pwd1"))});
    });
    on(ui_->button_find_captcha, [this] { cloud_.RequestResetCode(FromQ(Text("edit_find_acount"))); });
    on(ui_->button_find_resetpwd, [this] {
        // Same pattern for recovery: account, code, new password, confirmation.
        cloud_.ResetPassword({FromQ(Text("edit_find_acount")), FromQ(Text("edit_find_captcha")),
                              FromQ(Text("edit_find_newpwd")), FromQ(Text("edit_find_confirmpwd"))});
    });
    // Typing a password, or another account, replaces the remembered password.
    for (QLineEdit* e : {ui_->edit_login_pwd, ui_->edit_login_acount})
        connect(e, &QLineEdit::textEdited, this, [this] { OfferRemembered(false); });
}

QString CLoginRegUI::Text(const char* edit) const {
    // A name with no matching edit yields empty text rather than a null dereference.
    auto* e = findChild<QLineEdit*>(QString::fromLatin1(edit));
    return e ? e->text() : QString();
}

void CLoginRegUI::Open(AccountPanel panel) {
    ShowPanel(panel);
    show();
    raise();
    activateWindow();
}

AccountPanel CLoginRegUI::VisiblePanel() const {
    // Matches the current page's object name against each of the four panel names; an unrecognised
    // page reports kLogin.
    for (AccountPanel p : {AccountPanel::kLogin, AccountPanel::kRegister, AccountPanel::kFindPassword1,
                           AccountPanel::kFindPassword2}) {
        if (ui_->panels->currentWidget()->objectName() == QLatin1String(AccountPanelName(p)))
            return p;
    }
    return AccountPanel::kLogin;
}

void CLoginRegUI::ShowPanel(AccountPanel panel) {
    auto* page = ui_->panels->findChild<QWidget*>(QString::fromLatin1(AccountPanelName(panel)));
    // An unknown panel name leaves the page and the title unchanged.
    if (!page)
        return;
    // Computed before switching, so focus moves only when the page really changes.
    const bool changed = ui_->panels->currentWidget() != page;
    ui_->panels->setCurrentWidget(page);
    // The title names the panel shown, whoever switched to it.
    const QString title = ToQ(AccountWindowTitle(panel));
    setWindowTitle(title);
    ui_->labelTitle->setText(title);
    // Typing goes on in the new panel's first field.
    if (changed && isVisible()) {
        if (QLineEdit* first = page->findChild<QLineEdit*>())
            first->setFocus(Qt::OtherFocusReason);
    }
}

void CLoginRegUI::SetText(const std::string& control, const std::u16string& text) {
    // The result depends on the widget kind: an edit receives the text, a label shows it as a
    // refusal tip, and any other or missing name is ignored.
    QWidget* w = findChild<QWidget*>(QString::fromStdString(control));
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(ToQ(text));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        ShowTip(label, ToQ(text), false);
    }
}

void CLoginRegUI::SetSuccess(const std::string& label, const std::u16string& text) {
    if (auto* tip = findChild<QLabel*>(QString::fromStdString(label)))
        ShowTip(tip, ToQ(text), true);
}

void CLoginRegUI::ShowTip(QLabel* label, const QString& text, bool success) {
    label->setTextFormat(Qt::PlainText);  // the tips show the service's messages
    label->setText(text);
    // The style sheet colours a refusal red and a success green.
    if (label->property("success").toBool() != success) {
        label->setProperty("success", success);
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

void CLoginRegUI::SetRemember(bool checked, bool remembered) {
    ui_->check_login_rmdpsd->setChecked(checked);
    OfferRemembered(remembered);
}

void CLoginRegUI::OfferRemembered(bool remembered) {
    // The flag and the placeholder are always set together, so the placeholder shows exactly when
    // an empty field means the stored password.
    remembered_ = remembered;
    ui_->edit_login_pwd->setPlaceholderText(remembered ? kRememberedPlaceholder : kPasswordPlaceholder);
}

void CLoginRegUI::Close() {
    close();
}

void CLoginRegUI::closeEvent(QCloseEvent* event) {
    // closing_ is never reset; with WA_DeleteOnClose, the window is deleted after this.
    closing_ = true;
    event->accept();
}

}  // namespace tvk
