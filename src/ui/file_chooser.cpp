/*
 * Builds a Qt file dialog that picks one existing file to open, and shows it modally, returning
 * the first selected path or an empty string when cancelled or nothing was chosen.
 */
#include "ui/file_chooser.h"

#include <QFileDialog>
#include <QPointer>

namespace tvk {

QFileDialog* MakeFileChooser(QWidget* parent, const QString& folder, const QString& title,
                             const QString& filter) {
    auto* chooser = new QFileDialog(parent, title, folder, filter);
    chooser->setObjectName(QStringLiteral("FileChooser"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    return chooser;
}

QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& title,
                         const QString& filter) {
    // The QPointer turns null if the dialog is destroyed while exec runs, as with its parent; the
    // selection is read only when it still exists, and deleting a null pointer does nothing.
    QPointer<QFileDialog> chooser = MakeFileChooser(parent, folder, title, filter);
    QString chosen;
    if (chooser->exec() == QDialog::Accepted && chooser && !chooser->selectedFiles().isEmpty())
        chosen = chooser->selectedFiles().first();
    delete chooser.data();
    return chosen;
}

}  // namespace tvk
