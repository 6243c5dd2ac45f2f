#include "ui/title_drag.h"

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
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QWindow* window = static_cast<QWidget*>(watched)->window()->windowHandle();
            if (window && window->startSystemMove())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void MakeDraggable(QWidget* titleBar) {
    titleBar->installEventFilter(new TitleDrag(titleBar));
}

}  // namespace tvk
