#include "ui/notice_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "ui/dialog_rules.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_message.h"

namespace tvk {
namespace {

// A notice this soon after the user's last click or key in the program answers what the user did,
// even when the window that had the keyboard (a file chooser) has just closed.
constexpr qint64 kAnswerWindowMs = 3000;

// Notes when the user last pressed a key or a mouse button in one of the program's windows.
class LastInput : public QObject {
  public:
    static LastInput& Instance() {
        static auto* input = [] {
            auto* i = new LastInput;
            qApp->installEventFilter(i);
            return i;
        }();
        return *input;
    }
    bool Recent() const { return clock_.isValid() && clock_.elapsed() < kAnswerWindowMs; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && watched->isWidgetType())
            clock_.start();
        return false;
    }

  private:
    LastInput() : QObject(qApp) {}
    QElapsedTimer clock_;
};

}  // namespace

CMessageBox::CMessageBox(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::MessageBoxSkin>()) {
    ui_->setupUi(this);
    // Notices carry the service's messages and contact names: shown as they stand, never as HTML.
    ui_->labelText->setTextFormat(Qt::PlainText);
    setWindowTitle(QStringLiteral("Tovrilka提醒"));
    setFixedSize(size());
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    MakeDraggable(ui_->dlgTitle);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui_->btnOK, &QPushButton::clicked, this, &QWidget::hide);
    ui_->btnOK->setDefault(true);
    ApplyDialogRules(this);
    LastInput::Instance();
}

CMessageBox::~CMessageBox() = default;

void CMessageBox::ShowText(const QString& text) {
    ui_->labelText->setText(text);
    // In answer to the user it takes the keyboard, so Enter or Esc closes it, also when it was
    // already open with an older text; otherwise (a notice from the box while the user works in
    // another program) it leaves the keyboard where it is.
    const bool answer = QApplication::activeWindow() || LastInput::Instance().Recent();
    setAttribute(Qt::WA_ShowWithoutActivating, !answer);
    if (!isVisible()) {
        move(parentWidget()->geometry().topLeft() + QPoint(250, 150));
        show();
    }
    raise();
    if (answer) {
        activateWindow();
        ui_->btnOK->setFocus(Qt::ActiveWindowFocusReason);
    }
}

QString CMessageBox::Text() const {
    return ui_->labelText->text();
}

}  // namespace tvk
