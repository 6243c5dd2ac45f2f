#pragma once
// The application-wide set-up of the desktop program: names (the desktop file and the window
// class follow them), icon, style sheet, and staying alive in the tray when windows close.
class QApplication;
class QLocale;

namespace tvk {

void PrepareApplication(QApplication& app);

// The language of Qt's own dialogs (file chooser, colour dialog, message boxes): the program
// speaks Chinese, so Qt's Chinese texts, in the user's variant when the locale is a Chinese one
// (zh_TW, zh_HK) and zh_CN otherwise. The texts come from Debian's qt6-translations-l10n;
// without them the dialogs stay in English (false).
QLocale ProgramLocale(const QLocale& system);
bool InstallQtTranslations(QApplication& app);

}  // namespace tvk
