#include "ui/dialog_rules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

namespace tvk {
namespace {

// The line around a dialog: it lies above the dialog's own controls (the title bar reaches the
// edges) and lets every click through.
class DialogFrameLine : public QWidget {
  public:
    explicit DialogFrameLine(QWidget* dialog) : QWidget(dialog) {
        setObjectName(QStringLiteral("dialogFrameLine"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(dialog->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor(0x1f, 0x6f, 0xc5));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(QColor(0, 0, 0, 40));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
};

bool IsField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

bool TakesTabFocus(const QWidget* w) {
    return w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The first field of the focus chain, else the default button.
QWidget* FirstField(QWidget* dialog) {
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (w->window() == dialog && IsField(w) && TakesTabFocus(w))
            return w;
    }
    return DefaultButton(dialog);
}

// QObject::isSignalConnected is protected; a pointer to it formed through a class of our own is
// the language's way to ask it of another object.
struct SignalPeek : QObject {
    static bool Connected(const QObject* object, const QMetaMethod& signal) {
        return (object->*(&SignalPeek::isSignalConnected))(signal);
    }
};

// A line edit whose Enter already does something (returnPressed is connected).
bool ActsOnEnter(QWidget* w) {
    auto* edit = qobject_cast<QLineEdit*>(w);
    return edit && SignalPeek::Connected(edit, QMetaMethod::fromSignal(&QLineEdit::returnPressed));
}

class DialogRules : public QObject {
  public:
    DialogRules(QWidget* dialog, DialogFrameLine* line) : QObject(dialog), dialog_(dialog), line_(line) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_)
            return false;
        switch (event->type()) {
            case QEvent::Show:
                OnShow();
                break;
            case QEvent::Resize:
                line_->setGeometry(dialog_->rect());
                break;
            case QEvent::ChildAdded:
            case QEvent::LayoutRequest:
                line_->raise();
                break;
            case QEvent::KeyPress:
                return OnKey(static_cast<QKeyEvent*>(event));
            default:
                break;
        }
        return false;
    }

  private:
    void OnShow() {
        line_->setGeometry(dialog_->rect());
        line_->raise();
        // Only a program that has the keyboard hands it to its dialog.
        if (!QApplication::activeWindow())
            return;
        QPointer<QWidget> dialog = dialog_;
        // After the window system has mapped the window, or it refuses to activate it.
        QTimer::singleShot(0, dialog, [dialog] {
            if (!dialog || !dialog->isVisible())
                return;
            dialog->activateWindow();
            dialog->raise();
            QWidget* focus = dialog->focusWidget();
            if (!focus || focus == dialog || !IsField(focus)) {
                if (QWidget* first = FirstField(dialog))
                    first->setFocus(Qt::ActiveWindowFocusReason);
            }
        });
    }

    bool OnKey(QKeyEvent* key) {
        if (key->modifiers() & ~(Qt::KeypadModifier))
            return false;
        // QDialog closes on Esc and presses its default button on Enter itself.
        if (qobject_cast<QDialog*>(dialog_))
            return false;
        if (key->key() == Qt::Key_Escape) {
            dialog_->close();
            return true;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        QWidget* focus = dialog_->focusWidget();
        if (ActsOnEnter(focus))
            return true;
        auto* button = qobject_cast<QAbstractButton*>(focus);
        if (!button || !button->isEnabled())
            button = DefaultButton(dialog_);
        if (!button)
            return false;
        button->click();
        return true;
    }

    QWidget* dialog_;
    DialogFrameLine* line_;
};

}  // namespace

QPushButton* DefaultButton(QWidget* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->isDefault() && b->window() == dialog && b->isVisibleTo(dialog) && b->isEnabled())
            return b;
    }
    return nullptr;
}

void ApplyDialogRules(QWidget* dialog) {
    // Owned by the main window: a dialog window of its parent, never a window of its own.
    if (!(dialog->windowFlags() & Qt::Window))
        dialog->setWindowFlags(dialog->windowFlags() | Qt::Dialog);
    auto* line = new DialogFrameLine(dialog);
    dialog->installEventFilter(new DialogRules(dialog, line));
}

}  // namespace tvk
