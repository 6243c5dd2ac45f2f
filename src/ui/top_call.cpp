/*
 * Runs the always-on-top quick-call window. ShowAt fills and activates it; each button, or Enter,
 * reads the number from EditPhone, closes the window and hands the number on, either to the host's
 * dial or to a new SMS window. The window also closes when it loses activation after having been
 * active once.
 */
#include "ui/top_call.h"

#include <QEvent>

#include "app/quick_call_host.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui/tvk_dialer.h"
#include "ui_dlg_top_call.h"

namespace tvk {

CTopCall::CTopCall(QuickCallHost& host, TvkDialer& mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      host_(host),
      mainWindow_(mainWindow),
      ui_(std::make_unique<Ui::TopCallSkin>()) {
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("快捷拨号"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
    MakeDraggable(ui_->dlgTitle);
    SetButtonImage(ui_->ButtonClose, QStringLiteral("btnDlgClosedNomal.png"));
    SetButtonImage(ui_->ButtonTel, QStringLiteral("button_call_tel_nomal.png"));
    SetButtonImage(ui_->ButtonMobile, QStringLiteral("button_call_mobile_nomal.png"));
    SetButtonImage(ui_->ButtonSMS, QStringLiteral("recordBtnSmsNomal.png"));

    connect(ui_->ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->ButtonTel, &QPushButton::clicked, this, [this] { Dial(false); });
    connect(ui_->ButtonMobile, &QPushButton::clicked, this, [this] { Dial(true); });
    connect(ui_->ButtonSMS, &QPushButton::clicked, this, [this] {
        // Taken before close(), which, with WA_DeleteOnClose set, marks the window for deletion.
        const QString number = ui_->EditPhone->text();
        close();
        if (MessageWindows* windows = MessageWindows::Instance())
            windows->OpenNewSms(number, QPoint(50, 50));
    });
    connect(ui_->EditPhone, &QLineEdit::returnPressed, this, [this] { Dial(false); });
}

CTopCall::~CTopCall() = default;

void CTopCall::ShowAt(const QPoint& pos, const QString& number) {
    ui_->EditPhone->setText(number);
    move(pos);
    show();
    raise();
    // Activation is needed so that a later loss of it can close the window.
    activateWindow();
    ui_->EditPhone->setFocus();
}

QString CTopCall::Number() const {
    return ui_->EditPhone->text();
}

void CTopCall::Dial(bool viaPhone) {
    // The number as the user left it: it may have been edited before pressing a button.
    const std::u16string number = FromQ(ui_->EditPhone->text());
    // Closed first: the call window and any notice come up over it, and its loss of activation
    // must not close it a second time while the dial runs.
    close();
    // Only the fixed-line call brings the main window up; with viaPhone true it is left as it is.
    if (!viaPhone)
        mainWindow_.ShowNormal();
    host_.Dial(number, viaPhone);
}

void CTopCall::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // wasActive_ keeps the window from closing at an activation change that comes before its first
    // activation.
    if (isActiveWindow()) {
        wasActive_ = true;
    } else if (wasActive_) {
        close();
    }
}

}  // namespace tvk
