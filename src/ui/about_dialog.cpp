#include "ui/about_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/about_info.h"
#include "app/desktop_host.h"
#include "app/version.h"
#include "ui/dialog_rules.h"
#include "ui/qt_text.h"

namespace tvk {
namespace {

// A QPointer turns null when the dialog it holds is deleted, so after a close ShowAboutDialog sees
// no open dialog.
QPointer<QDialog> g_open;

// One table row per component; each cell is HTML-escaped so a name or licence holding "<" or "&"
// shows as text once the result goes through setHtml.
QString Rows(const std::vector<AboutComponent>& components) {
    QString rows;
    for (const auto& c : components) {
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(QString::fromStdString(c.name).toHtmlEscaped(), ToQ(c.use).toHtmlEscaped(),
                         QString::fromStdString(c.licence).toHtmlEscaped());
    }
    return rows;
}

QString Details(const DesktopHost& desktop) {
    const QString table = QStringLiteral("<table cellspacing='0' cellpadding='3'>");
    QString html = QStringLiteral("<h3>使用的程序库</h3>") + table + Rows(AboutLibraries()) + "</table>" +
                   QStringLiteral("<p>Qt 运行版本：%1</p>").arg(QString::fromLatin1(qVersion())) +
                   QStringLiteral("<h3>使用的数据</h3>") + table + Rows(AboutData()) + "</table>";
    // The notices and the licence text lie beside the installed user guide.
    const std::string guide = desktop.UserGuidePath();
    const QString docs = QFileInfo(QString::fromStdString(guide)).absolutePath();
    // With no user guide path the line naming LICENSE and THIRD-PARTY-NOTICES is left out;
    // otherwise both names are given under the guide's directory, so a guide at
    // /opt/app/doc/guide.html gives /opt/app/doc/LICENSE.
    if (!guide.empty()) {
        html += QStringLiteral("<p>许可证全文与第三方声明：%1/LICENSE、%1/THIRD-PARTY-NOTICES</p>")
                    .arg(docs.toHtmlEscaped());
    }
    return html;
}

}  // namespace

void ShowAboutDialog(DesktopHost& desktop, QWidget* owner) {
    if (!g_open) {
        auto* dialog = new QDialog(owner);
        dialog->setObjectName(QStringLiteral("CAboutDialog"));
        dialog->setWindowTitle(QStringLiteral("关于Tovrilka拨号"));
        // Closing deletes the dialog, which clears g_open.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* title =
            new QLabel(QStringLiteral("<b>Tovrilka拨号 %1</b>").arg(QString::fromLatin1(kVersion)), dialog);
        title->setObjectName(QStringLiteral("labelVersion"));
        auto* licence =
            new QLabel(QStringLiteral("%1。本程序按 %2 许可证发布。")
                           .arg(QString::fromLatin1(kCopyright), QString::fromLatin1(kProgramLicence)),
                       dialog);
        licence->setObjectName(QStringLiteral("labelLicence"));
        licence->setWordWrap(true);
        auto* details = new QTextBrowser(dialog);
        details->setObjectName(QStringLiteral("aboutText"));
        details->setHtml(Details(desktop));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(title);
        layout->addWidget(licence);
        layout->addWidget(details);
        layout->addWidget(buttons);
        dialog->resize(600, 580);
        ApplyDialogRules(dialog);
        // Held only after the dialog is fully built, so a later call never finds a half-made one.
        g_open = dialog;
    }
    // Show, raise and activate run on every call, so a second call brings an already open dialog
    // to the front instead of making another.
    g_open->show();
    g_open->raise();
    g_open->activateWindow();
}

}  // namespace tvk
