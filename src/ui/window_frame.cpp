/*
 * Gives a frameless window back the behaviour of a frame. EdgeResize is parented to the window, so
 * it goes away with it. It filters every event in the application, picks out mouse events over
 * that window's widgets and shows a resize cursor near the edges. A left press there is handed to
 * the window system's resize. StartGeometry works out the first placement from the screen's free
 * area.
 */
#include "ui/window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tvk {
namespace {

// Watches the mouse over every control of one window (the controls cover its edges), shows the
// resize cursor at an edge and hands a press there to the window system.
class EdgeResize : public QObject {
  public:
    EdgeResize(QWidget* window, int margin) : QObject(window), window_(window), margin_(margin) {
        // The filter is application-wide because child controls cover the edges, so the window
        // itself would not see the mouse there.
        qApp->installEventFilter(this);
    }
    // Pops any override cursor still pushed, so the application's cursor is not left as a resize
    // arrow.
    ~EdgeResize() override { SetCursor({}); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Leave)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events of other windows pass untouched. The filter returns false except for a started
        // resize, so controls keep getting their events.
        if (!widget || widget->window() != window_)
            return false;
        if (type == QEvent::Leave) {
            // Only leaving the window itself resets the cursor; moving from one child to another
            // inside it does not.
            if (widget == window_)
                SetCursor({});
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = EdgesAt(window_->mapFromGlobal(mouse->globalPosition().toPoint()));
        // While a button is held the cursor is left as it is, for example during a drag inside a
        // control.
        if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
            SetCursor(edges);
            return false;
        }
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges &&
            window_->windowHandle()) {
            // The press is consumed only when the system accepted the resize; otherwise the
            // control under the mouse receives it.
            return window_->windowHandle()->startSystemResize(edges);
        }
        return false;
    }

  private:
    Qt::Edges EdgesAt(const QPoint& p) const {
        Qt::Edges edges;
        // No edges while maximized, full screen or fixed in size, or when the point lies outside
        // the window.
        if (window_->isMaximized() || window_->isFullScreen() ||
            window_->minimumSize() == window_->maximumSize() || !window_->rect().contains(p))
            return edges;
        if (p.x() < margin_)
            edges |= Qt::LeftEdge;
        // Example: width 760 and margin 5 make x 755 to 759 the right edge and x 0 to 4 the left
        // edge.
        if (p.x() >= window_->width() - margin_)
            edges |= Qt::RightEdge;
        if (p.y() < margin_)
            edges |= Qt::TopEdge;
        if (p.y() >= window_->height() - margin_)
            edges |= Qt::BottomEdge;
        return edges;
    }

    void SetCursor(Qt::Edges edges) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        // An override cursor, since the controls at the edges have cursors of their own.
        if (shape == Qt::ArrowCursor) {
            // setOverrideCursor pushes onto a stack. The flag keeps at most one push from this
            // object, changeOverrideCursor replaces its top entry, and restore pops it.
            if (overriding_)
                QApplication::restoreOverrideCursor();
            overriding_ = false;
        } else if (!overriding_) {
            QApplication::setOverrideCursor(shape);
            overriding_ = true;
        } else {
            QApplication::changeOverrideCursor(shape);
        }
    }

    QWidget* window_;
    int margin_;
    bool overriding_ = false;
};

}  // namespace

void MakeResizableByEdges(QWidget* window, int margin) {
    new EdgeResize(window, margin);
}

QRect StartGeometry(const QRect& available, QSize preferred, QSize minimum) {
    // Example: a free area of 1366 x 728 keeps 902 x 602. An area of 800 x 500 gives 800 x 500. An
    // area of 700 x 450 gives 760 x 480 after expanding to the minimum, which is larger than the
    // screen.
    const QSize size = preferred.boundedTo(available.size()).expandedTo(minimum);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    // Larger than the screen (below the minimum): the title bar and its buttons stay reachable.
    r.moveLeft(std::max(r.left(), available.left()));
    // A rect larger than the area, centred, starts before its left or top edge; it is moved onto
    // the area. Right and bottom are pulled back only when that side fits, so the top left corner
    // wins.
    r.moveTop(std::max(r.top(), available.top()));
    if (r.right() > available.right() && size.width() <= available.width())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom() && size.height() <= available.height())
        r.moveBottom(available.bottom());
    return r;
}

}  // namespace tvk
