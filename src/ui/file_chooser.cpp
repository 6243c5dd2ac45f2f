#include "ui/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include "app/main_window.h"

namespace tvk {

QString DocumentsFolder(const CMainWndUI& hub) {
    // root is "<documents>/TovrilkaDialer/".
    QDir root(QString::fromStdString(hub.Folders().root));
    return root.cdUp() ? root.absolutePath() : QDir::homePath();
}

QFileDialog* MakeFileChooser(QWidget* parent, const QString& folder, const QString& title,
                             const QString& filter) {
    auto* chooser = new QFileDialog(parent, title, folder, filter);
    chooser->setObjectName(QStringLiteral("FileChooser"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    return chooser;
}

QString ChooseFileToOpen(QWidget* parent, const CMainWndUI& hub, const QString& title,
                         const QString& filter) {
    QPointer<QFileDialog> chooser = MakeFileChooser(parent, DocumentsFolder(hub), title, filter);
    QString chosen;
    if (chooser->exec() == QDialog::Accepted && chooser && !chooser->selectedFiles().isEmpty())
        chosen = chooser->selectedFiles().first();
    delete chooser.data();
    return chosen;
}

}  // namespace tvk
