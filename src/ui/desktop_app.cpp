#include "ui/desktop_app.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The pictures and the style sheet live in a static library; naming their initialisers here
// keeps the linker from leaving them out of the program.
static void InitResources() {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(skins);
}

namespace tvk {

QLocale ProgramLocale(const QLocale& system) {
    return system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
}

bool InstallQtTranslations(QApplication& app) {
    const QLocale locale = ProgramLocale(QLocale::system());
    QLocale::setDefault(locale);
    auto* translator = new QTranslator(&app);
    // qtbase holds the texts of the file chooser, the colour dialog and the message boxes.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void PrepareApplication(QApplication& app) {
    InitResources();
    QApplication::setApplicationName(QStringLiteral("tovrilka-dialer"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovrilka拨号"));
    QApplication::setDesktopFileName(QStringLiteral("tovrilka-dialer"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    // Hidden to the tray, the program has no window open and still runs.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations(app);
    QFile style(QStringLiteral(":/skins/tovrilka.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
}

}  // namespace tvk
