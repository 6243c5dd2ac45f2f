/*
 * Installs on a title bar a filter that turns a left press followed by a move past the drag
 * distance into a window-system move of the bar's window, and a left double click into a maximise
 * toggle. pressed_ carries the press across events, and a move start, a release or a double click
 * clears it.
 */
#include "ui/title_drag.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace tvk {
namespace {

class TitleDrag : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton)
                    break;
                // The move starts once the mouse moves, so that a double click reaches the title.
                pressed_ = true;
                pressAt_ = mouse->globalPosition().toPoint();
                // The press is consumed, so the title bar itself never receives it.
                return true;
            }
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (!pressed_ || !(mouse->buttons() & Qt::LeftButton))
                    break;
                // Until the pointer has moved the drag distance, the move is swallowed and the
                // window stays where it is.
                if ((mouse->globalPosition().toPoint() - pressAt_).manhattanLength() <
                    QApplication::startDragDistance())
                    return true;
                pressed_ = false;
                if (window->windowHandle())
                    window->windowHandle()->startSystemMove();
                return true;
            }
            case QEvent::MouseButtonRelease:
                pressed_ = false;
                break;
            case QEvent::MouseButtonDblClick:
                pressed_ = false;
                // Equal minimum and maximum sizes mean a fixed-size window, which is never
                // maximised; the XOR flips only the maximised bit.
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                    window->minimumSize() != window->maximumSize()) {
                    window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
                    return true;
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool pressed_ = false;
    QPoint pressAt_;
};

}  // namespace

void MakeDraggable(QWidget* titleBar) {
    // Parented to the title bar, the filter is deleted together with it.
    titleBar->installEventFilter(new TitleDrag(titleBar));
}

}  // namespace tvk
