/*
 * Fills the shared frame with a read-only table of the blocklist host's entries, an add row, a
 * handling switch and remove and close buttons. Each change goes through BlocklistHost. After a
 * successful change, Reload rebuilds the whole table from the host's list, so the table holds only
 * entries the host returned. The switch writes the handling mode to the host on every toggle.
 */
#include "ui/setting_blocklist.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/blocklist_host.h"
#include "ui/qt_text.h"

namespace tvk {
namespace {

// These column indexes also index the per-row texts in Reload; kColumnCount is the number of
// columns.
enum Column { kNumber, kNote, kAdded, kBlocked, kColumnCount };

}  // namespace

CSettingBlocklist::CSettingBlocklist(BlocklistHost& blocklist, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("黑名单"), QStringLiteral("黑名单"), "CSettingBlocklist",
                     QSize(560, 520)),
      blocklist_(blocklist),
      table_(new QTableWidget(0, kColumnCount, Content())) {
    table_->setObjectName(QStringLiteral("listBlocklist"));
    table_->setHorizontalHeaderLabels({QStringLiteral("号码或号段"), QStringLiteral("备注"),
                                       QStringLiteral("添加时间"), QStringLiteral("已拦截")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; the list changes only through add and remove.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(kNote, QHeaderView::Stretch);
    // The note column takes the leftover width, while the other three shrink to their contents.
    for (int c : {kNumber, kAdded, kBlocked})
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    AddWidget(table_);

    QLineEdit* number = MakeEdit("editBlockNumber", {});
    number->setPlaceholderText(QStringLiteral("号码，或号段如 400*"));
    QLineEdit* note = MakeEdit("editBlockNote", {});
    note->setPlaceholderText(QStringLiteral("备注"));
    QPushButton* add = MakeButton("btnBlockAdd", QStringLiteral("添加"));
    AddRow({number, note, add});

    auto* marked = new QCheckBox(QStringLiteral("来电显示，但标记为已拦截（不自动挂断）"), Content());
    marked->setObjectName(QStringLiteral("checkShowMarked"));
    // The initial state is read from the host before the toggled connection exists, so setting it
    // here does not call SetHandling.
    marked->setChecked(blocklist_.Handling() == BlockedCallHandling::kShowMarked);
    AddWidget(marked);

    QPushButton* remove = MakeButton("btnBlockRemove", QStringLiteral("移除"));
    QPushButton* close = MakeButton("btnClose", QStringLiteral("关闭"));
    AddButtons({remove, close});
    SetDefaultButton(add);

    connect(add, &QPushButton::clicked, this, [this, number, note] {
        // Both texts are trimmed before Block. On failure the edits keep their text and the table
        // is not reloaded.
        if (!blocklist_.Block(FromQ(number->text().trimmed()), FromQ(note->text().trimmed())))
            return;  // the hub said why; the texts stay for the user to mend
        number->clear();
        note->clear();
        Reload();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is current, and then nothing happens. The number sent to
        // Unblock is the kNumber cell's text as Reload wrote it.
        const int row = table_->currentRow();
        if (row < 0)
            return;
        if (blocklist_.Unblock(FromQ(table_->item(row, kNumber)->text())))
            Reload();
    });
    connect(marked, &QCheckBox::toggled, this, [this](bool on) {
        blocklist_.SetHandling(on ? BlockedCallHandling::kShowMarked : BlockedCallHandling::kReject);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The table is filled once here; changes made elsewhere appear only when Reload is called
    // again.
    Reload();
}

void CSettingBlocklist::Reload() {
    const std::vector<DoNotCallEntry> entries = blocklist_.Blocklist();
    // The row count is set first so a shorter list drops its surplus rows; each cell then receives
    // a fresh item in place of the old one.
    table_->setRowCount(static_cast<int>(entries.size()));
    int row = 0;
    for (const DoNotCallEntry& e : entries) {
        // The texts follow the Column order: number, note (reason), time added, blocked-call
        // count.
        const QString texts[kColumnCount] = {ToQ(e.number), ToQ(e.reason), ToQ(e.added),
                                             QString::number(e.blockedCalls)};
        for (int c = 0; c < kColumnCount; ++c)
            table_->setItem(row, c, new QTableWidgetItem(texts[c]));
        ++row;
    }
}

}  // namespace tvk
