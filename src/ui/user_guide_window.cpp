/*
 * Reads the installed Markdown guide on each call and shows it in one guide window. The window is
 * built on first use and remembered in a guarded pointer. It is deleted when closed, which clears
 * the pointer. A path that is empty or a file that cannot be opened gives a notice instead, and no
 * window is made.
 */
#include "ui/user_guide_window.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "app/desktop_host.h"
#include "ui/qt_text.h"

namespace tvk {
namespace {

// Becomes null by itself once the window is destroyed, so the next call builds a new window.
QPointer<QWidget> g_open;

// Esc closes it, as it closes the program's dialogs (the text itself lets Esc through).
class GuideWindow : public QWidget {
  public:
    explicit GuideWindow(QWidget* owner) : QWidget(owner, Qt::Window) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Only a bare Esc closes the window; the keypad flag is ignored. Esc with Shift, Ctrl or
        // Alt goes on to the base handler.
        if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

void ShowUserGuide(DesktopHost& desktop, QWidget* owner) {
    const QString path = QString::fromStdString(desktop.UserGuidePath());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        desktop.Notice(u"找不到帮助文件 " + FromQ(path) +
                       u"（可重新安装 Tovrilka拨号，或在 TovrilkaDialer.ini 的 "
                       u"[web] help 设置帮助页面的地址）");
        return;
    }
    if (!g_open) {
        auto* window = new GuideWindow(owner);
        window->setObjectName(QStringLiteral("CUserGuide"));
        window->setWindowTitle(QStringLiteral("Tovrilka拨号 使用说明"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* text = new QTextBrowser(window);
        text->setObjectName(QStringLiteral("guideText"));
        // Links to web pages open in the browser; pictures are found beside the guide.
        text->setOpenExternalLinks(true);
        text->setSearchPaths({QFileInfo(path).absolutePath()});
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(text);
        window->resize(760, 640);
        g_open = window;
    }
    // The text is loaded again even when the window was already open, so a guide changed on disk
    // shows its new contents.
    auto* text = g_open->findChild<QTextBrowser*>(QStringLiteral("guideText"));
    text->setMarkdown(QString::fromUtf8(file.readAll()));
    g_open->show();
    g_open->raise();
    g_open->activateWindow();
}

}  // namespace tvk
