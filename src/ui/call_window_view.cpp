#include "ui/call_window_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "app/call_window.h"
#include "common/log.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_ly_dialog_callin.h"
#include "ui_ly_dialog_callout.h"

namespace tvk {
namespace {

constexpr QSize kCollapsed(362, 365);
constexpr QSize kExpanded(662, 365);
// Where the outgoing window comes up; the incoming one comes up in the middle of the screen.
constexpr QPoint kOutgoingPos(250, 200);
// Between two call windows placed side by side.
constexpr int kGap = 8;

// How much of `r` the rectangles of `taken` cover.
int Covered(const QRect& r, const QList<QRect>& taken) {
    int area = 0;
    for (const QRect& t : taken) {
        const QRect both = r & t;
        area += both.width() * both.height();
    }
    return area;
}

// Where a window of `size` that wants to be at `wanted` goes when other call windows (`taken`)
// are on the screen: there when it is free, else beside, below or above one of them, kept on
// `area`; of those the place that covers the least of the others.
QPoint FreePlace(QPoint wanted, QSize size, const QRect& area, const QList<QRect>& taken) {
    const auto onScreen = [&](QPoint p) {
        return QPoint(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
                      std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    };
    QPoint best = wanted;
    int least = Covered(QRect(wanted, size), taken);
    for (const QRect& t : taken) {
        for (const QPoint p :
             {QPoint(t.right() + 1 + kGap, t.top()), QPoint(t.left() - kGap - size.width(), t.top()),
              QPoint(t.left(), t.bottom() + 1 + kGap), QPoint(t.left(), t.top() - kGap - size.height())}) {
            const QPoint at = onScreen(p);
            const int covered = Covered(QRect(at, size), taken);
            if (covered < least) {
                best = at;
                least = covered;
            }
        }
    }
    return best;
}

}  // namespace

// ---- CallWindow --------------------------------------------------------------------------------

CallWindow::CallWindow(ICallBase& logic, bool outgoing)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint |
                           (outgoing ? Qt::WindowFlags() : Qt::WindowStaysOnTopHint)),
      logic_(&logic),
      outgoing_(outgoing) {
    // A call window never takes the keyboard from the program the user types in (digits and a
    // Space there must not reach its hang-up buttons); the user clicks it to act.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (outgoing) {
        Ui::CallOutSkin ui;
        ui.setupUi(this);
    } else {
        Ui::CallInSkin ui;
        ui.setupUi(this);
    }
    setWindowTitle(ToQ(logic.Title()));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    MakeDraggable(findChild<QWidget*>(QStringLiteral("dlgTitle")));
    SetButtonImage(findChild<QAbstractButton*>(QStringLiteral("btnClosed")),
                   QStringLiteral("btnDlgClosedNomal.png"));
    if (auto* remark = findChild<QAbstractButton*>(QStringLiteral("ButtonRemark"))) {
        SetButtonImage(remark, QStringLiteral("iconRecord.png"));
    }
    SetHead(QString());
    // The head picture "btnHead" opens the caller's contact, or adds the number as one.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        connect(button, &QAbstractButton::clicked, this, [this, button] { Click(button->objectName()); });
    }
    SetRemarks(false, {});
}

CallWindow::~CallWindow() = default;

void CallWindow::Detach() {
    logic_ = nullptr;
}

void CallWindow::Click(const QString& control) {
    if (logic_)
        logic_->OnClick(control.toStdString());
}

void CallWindow::closeEvent(QCloseEvent* event) {
    if (logic_) {
        // The logic hangs up and closes the view, which hides this window.
        event->ignore();
        Click(QStringLiteral("btnClosed"));
        return;
    }
    event->accept();
}

void CallWindow::Place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint wanted =
        outgoing_ ? kOutgoingPos : area.center() - QPoint(kCollapsed.width() / 2, kCollapsed.height() / 2);
    // A second call comes up beside the first (as far as the screen has room), not on top of it.
    QList<QRect> taken;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && qobject_cast<CallWindow*>(w))
            taken.append(w->frameGeometry());
    }
    move(FreePlace(wanted, frameGeometry().size(), area, taken));
}

void CallWindow::SetRemarks(bool expanded, const std::vector<Remark>& remarks) {
    setFixedSize(expanded ? kExpanded : kCollapsed);
    findChild<QAbstractButton*>(QStringLiteral("ButtonView"))
        ->setText(expanded ? QStringLiteral("<") : QStringLiteral(">"));
    auto* list = findChild<QListWidget*>(QStringLiteral("ListRemark"));
    list->clear();
    for (const Remark& remark : remarks)
        AddRemark(list, remark);
    list->setVisible(expanded);
    findChild<QLabel*>(QStringLiteral("labelRemarks"))->setVisible(expanded);
}

// One remark: the note's text and time, and a play button when its call was recorded.
void CallWindow::AddRemark(QListWidget* list, const Remark& remark) {
    const CTvkDataNote& note = remark.note;
    QString line = ToQ(note.content);
    if (!note.notetime.empty())
        line += QStringLiteral("\n") + ToQ(note.notetime);
    auto* item = new QListWidgetItem(line, list);
    if (remark.recordid.empty())
        return;
    auto* row = new QWidget(list);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->addStretch();
    auto* play = new QToolButton(row);
    play->setObjectName(QStringLiteral("ButtonRemarkPlay"));
    play->setAutoRaise(true);
    play->setIconSize(QSize(24, 24));
    SetButtonImage(play, QStringLiteral("button_rec_start.png"));
    layout->addWidget(play);
    connect(play, &QToolButton::clicked, this,
            [this, play, recordid = remark.recordid] { ToggleRemarkPlay(play, recordid); });
    item->setSizeHint(QSize(item->sizeHint().width(), std::max(item->sizeHint().height(), 36)));
    list->setItemWidget(item, row);
}

// As the call log's play button, but the call log's entries keep their images.
void CallWindow::ToggleRemarkPlay(QAbstractButton* button, const std::u16string& recordid) {
    if (!logic_)
        return;
    const bool playing = button->property(kImageProperty).toString() == QStringLiteral("button_rec_stop.png");
    ResetRemarkPlayButtons();
    if (playing) {
        logic_->StopRemark();
        return;
    }
    // A failed start still shows "stop" (its error was shown); a click resets it.
    logic_->PlayRemark(recordid);
    SetButtonImage(button, QStringLiteral("button_rec_stop.png"));
}

void CallWindow::ResetRemarkPlayButtons() {
    for (QAbstractButton* b : findChildren<QAbstractButton*>(QStringLiteral("ButtonRemarkPlay")))
        SetButtonImage(b, QStringLiteral("button_rec_start.png"));
}

void CallWindow::SetHead(const QString& head) {
    auto* button = findChild<QAbstractButton*>(QStringLiteral("btnHead"));
    button->setIconSize(button->size());
    // A contact's own picture when its file is there, else the default head.
    if (!head.isEmpty() && QFileInfo(head).isFile()) {
        button->setIcon(QIcon(head));
        button->setProperty(kImageProperty, head);
    } else {
        SetButtonImage(button, QStringLiteral("bgHeadDefaulte2_big.png"));
    }
}

// ---- QtCallView --------------------------------------------------------------------------------

QtCallView::QtCallView(ICallBase& logic) : window_(new CallWindow(logic, logic.IsOutgoing())) {}

QtCallView::~QtCallView() {
    if (!window_)
        return;
    window_->Detach();
    window_->hide();
    // The logic may go while one of the window's own signals runs.
    window_->deleteLater();
}

QWidget* QtCallView::Control(const std::string& name) const {
    return window_ ? window_->findChild<QWidget*>(QString::fromStdString(name)) : nullptr;
}

void QtCallView::SetText(const std::string& control, const std::u16string& text) {
    QWidget* w = Control(control);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setTextFormat(Qt::PlainText);  // names, numbers and call-list cells as they stand
        label->setText(ToQ(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(ToQ(text));
    }
}

void QtCallView::SetEnabled(const std::string& control, bool enabled) {
    if (QWidget* w = Control(control))
        w->setEnabled(enabled);
}

void QtCallView::SetVisible(const std::string& control, bool visible) {
    if (QWidget* w = Control(control))
        w->setVisible(visible);
}

void QtCallView::SetHead(const std::u16string& head) {
    if (window_)
        window_->SetHead(ToQ(head));
}

void QtCallView::Show(bool visible) {
    if (!window_)
        return;
    if (!visible) {
        window_->hide();
        return;
    }
    window_->Place();
    window_->show();
    window_->raise();
    spdlog::info("Call window \"{}\" shown", window_->windowTitle().toStdString());
}

void QtCallView::SetRemarks(bool expanded, const std::vector<Remark>& remarks) {
    if (window_)
        window_->SetRemarks(expanded, remarks);
}

void QtCallView::Close() {
    if (!window_)
        return;
    window_->Detach();
    window_->hide();
}

}  // namespace tvk
