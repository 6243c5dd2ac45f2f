#pragma once
// The program's file chooser: Qt's own dialog (in the program's language, see desktop_app.h),
// starting in the folder it is given (the user's documents folder, DesktopHost).
#include <QString>

class QFileDialog;
class QWidget;

namespace tvk {

// The chooser of one existing file, not yet shown (ChooseFileToOpen shows it and waits).
QFileDialog* MakeFileChooser(QWidget* parent, const QString& folder, const QString& title,
                             const QString& filter);
// The chosen file, or an empty text when the user cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& title, const QString& filter);

}  // namespace tvk
