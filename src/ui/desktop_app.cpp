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
namespace {

// The few texts of Qt's file chooser that Debian's Qt catalogue leaves in English (the kind of
// an entry in the chooser's detail view), in the program's language. Asked after the catalogue,
// it answers only these.
class MissingQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return {};
        static const struct {
            const char* source;
            const char* text;
        } kTexts[] = {{"Folder", "文件夹"},
                      {"Drive", "驱动器"},
                      {"Shortcut", "快捷方式"},
                      {"Alias", "替身"},
                      {"Unknown", "未知"}};
        for (const auto& t : kTexts) {
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.text);
        }
        return {};
    }
};

}  // namespace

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
    // Installed first, asked last: the catalogue's own texts win.
    if (locale.language() == QLocale::Chinese && locale.territory() != QLocale::Taiwan &&
        locale.territory() != QLocale::HongKong)
        QCoreApplication::installTranslator(new MissingQtTexts(&app));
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
