#pragma once
// The program's file chooser: Qt's own dialog (in the program's language, see desktop_app.h),
// starting in the user's documents folder, where the program keeps its own folder too.
#include <QString>

class QFileDialog;
class QWidget;

namespace tvk {

class CMainWndUI;

// The documents folder: the folder that holds the program's "TovrilkaDialer" folder.
QString DocumentsFolder(const CMainWndUI& hub);
// The chooser of one existing file, not yet shown (ChooseFileToOpen shows it and waits).
QFileDialog* MakeFileChooser(QWidget* parent, const QString& folder, const QString& title,
                             const QString& filter);
// The chosen file, or an empty text when the user cancelled.
QString ChooseFileToOpen(QWidget* parent, const CMainWndUI& hub, const QString& title, const QString& filter);

}  // namespace tvk
