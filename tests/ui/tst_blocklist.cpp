// The blocklist on the desktop: the dialog (add with a note, the time added and the count shown,
// a text with no digit refused with its reason, remove, the "show, but mark" switch), the menus of
// a call-log row and of a contact, and a blocked call marked in the call log with no call window.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include "app/hub_hosts.h"
#include "ui/contact_model.h"
#include "ui/dialog_slots.h"
#include "ui/page_contacts.h"
#include "ui/page_records.h"
#include "ui/qt_text.h"
#include "ui/record_model.h"
#include "ui/setting_blocklist.h"
#include "ui_harness.h"

namespace tvk::test {

// Each test runs against a harness created and started in init and destroyed in cleanup.
class BlocklistTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    // processEvents lets the dialog appear before it is looked up among top windows by class name;
    // the result is null when no such window is found.
    CSettingBlocklist* OpenDialog() {
        h_->Shell().OpenDialog(DialogKind::kBlocklist);
        QCoreApplication::processEvents();
        return qobject_cast<CSettingBlocklist*>(UiHarness::TopWindow(QStringLiteral("CSettingBlocklist")));
    }
    // A failed QVERIFY2 here returns only from this helper; the test is marked failed and its
    // remaining steps still run.
    static void Type(QWidget* dialog, const char* edit, const QString& text) {
        auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(edit));
        QVERIFY2(field, edit);
        field->setText(text);  // QTest types ASCII only
    }
    static void Click(QWidget* dialog, const char* name) {
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList Row(QTableWidget* t, int row) {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c)
            out << t->item(row, c)->text();
        return out;
    }
    // Asks the hub's blocklist itself, so it reports what the program blocks, not what the table
    // shows.
    bool Blocked(const std::u16string& number) { return h_->Hub().Hosts().Blocklist().IsBlocked(number); }
    // The named action of a row's menu, triggered as a click on it would.
    static bool Trigger(QMenu* menu, const char* action) {
        // Returns false when there is no menu or no action of that object name, so QVERIFY on the
        // result fails the test either way. The menu is closed after the trigger.
        if (!menu)
            return false;
        auto* item = menu->findChild<QAction*>(QString::fromLatin1(action));
        if (!item)
            return false;
        item->trigger();
        menu->close();
        return true;
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

    void dialogAddsRemovesAndSaysWhy() {
        CSettingBlocklist* dialog = OpenDialog();
        QVERIFY(dialog);
        QTableWidget* table = dialog->Table();
        QCOMPARE(table->rowCount(), 0);
        // Adds a pattern ending in "*" with a note. The row then shows the pattern, the note, the
        // time added and a count of 0, and a full number starting with 400 counts as blocked.
        Type(dialog, "editBlockNumber", QStringLiteral("400*"));
        Type(dialog, "editBlockNote", QStringLiteral("推销热线"));
        Click(dialog, "btnBlockAdd");
        QCOMPARE(table->rowCount(), 1);
        const QStringList row = Row(table, 0);
        QCOMPARE(row[0], QStringLiteral("400*"));
        QCOMPARE(row[1], QStringLiteral("推销热线"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(row[2])
                     .hasMatch(),
                 qPrintable(row[2]));
        QCOMPARE(row[3], QStringLiteral("0"));
        QVERIFY(dialog->findChild<QLineEdit*>("editBlockNumber")->text().isEmpty());
        QVERIFY(Blocked(u"4008123456"));

        // A text with no digit: the reason is said, the typed text stays to be mended.
        Type(dialog, "editBlockNumber", QStringLiteral("推销"));
        Click(dialog, "btnBlockAdd");
        // The notice may appear only after the event loop runs, so QTRY_COMPARE polls for it.
        QTRY_COMPARE(h_->NoticeText(), ToQ(kBlockNeedsNumber));
        QCOMPARE(dialog->findChild<QLineEdit*>("editBlockNumber")->text(), QStringLiteral("推销"));
        QCOMPARE(table->rowCount(), 1);

        auto* marked = dialog->findChild<QCheckBox*>("checkShowMarked");
        QVERIFY(marked && !marked->isChecked());
        // The switch starts off; one click sets the handling to show-but-mark.
        marked->click();
        QCOMPARE(h_->Hub().Hosts().Blocklist().Handling(), BlockedCallHandling::kShowMarked);

        // Remove acts on the selected row, so the row is selected first.
        table->selectRow(0);
        Click(dialog, "btnBlockRemove");
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!Blocked(u"4008123456"));
        // One instance, as every settings dialog.
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kBlocklist));
    }

    void callLogRowMenuBlocksAndABlockedCallIsMarkedWithoutAWindow() {
        auto box = h_->PlugReady();
        CPageRecords* page = h_->Window().Records();
        // A caller frame and a further short frame arrive. The wait lasts until the page has
        // loaded one row that is not the empty entry.
        h_->Receive(box, FixedCallerFrame("62345678"));
        h_->Receive(box, ShortFrame(0x14));
        QVERIFY(h_->WaitFor([&] {
            return !page->Loading() && page->Model()->rowCount() == 1 &&
                   !page->Model()->data(page->Model()->index(0), RecordListModel::kEmptyRole).toBool();
        }));
        // Blocking from the row's menu opens no call window.
        QVERIFY(Trigger(page->RowMenu(0), "menuBlock"));
        QVERIFY(Blocked(u"62345678"));
        QCOMPARE(UiHarness::Windows(QStringLiteral("CCallInUI")).size(), 0);

        // Cleared so that the next comparison sees only what the box is sent for the blocked call:
        // a single short frame. Still no call window opens.
        box->Clear();
        h_->Receive(box, FixedCallerFrame("62345678"));
        QCOMPARE(h_->WaitFrames(box, 1), std::vector<Bytes>{ShortFrame(0x11)});
        QCOMPARE(UiHarness::Windows(QStringLiteral("CCallInUI")).size(), 0);
        // Rows are newest first: row 0 is the blocked call, marked, and row 1 the earlier one,
        // unmarked.
        QVERIFY(h_->WaitFor([&] { return !page->Loading() && page->Model()->rowCount() == 2; }));
        const auto blockedText = [&](int row) {
            return page->Model()->data(page->Model()->index(row), RecordListModel::kBlockedRole).toString();
        };
        QCOMPARE(blockedText(0), QStringLiteral("已拦截"));
        QCOMPARE(blockedText(1), QString());

        QVERIFY(Trigger(page->RowMenu(0), "menuUnblock"));
        QVERIFY(!Blocked(u"62345678"));
    }

    void contactMenuBlocksTheContactsNumber() {
        CTvkDataContact c;
        c.name = u"王五";
        c.phone = u"13800138000";
        // The contact goes straight into the database; the page is then shown and reloaded so that
        // it lists the contact.
        QVERIFY(h_->Hub().Db().Contacts().Add(c));
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonContact"), Qt::LeftButton);
        h_->Window().ContactsPage()->Reload();
        CPageContacts* page = h_->Window().ContactsPage();
        QVERIFY(h_->WaitFor([&] { return !page->Loading() && page->Model()->ContactCount() == 1; }));
        // Skips the letter headers to the first contact row. The row just above it, or -1 when the
        // contact is first, is expected to give no menu.
        int row = 0;
        while (page->Model()->IsHeader(row))
            ++row;
        QVERIFY(!page->RowMenu(row - 1 < 0 ? -1 : row - 1));  // a letter header has no menu
        QVERIFY(Trigger(page->RowMenu(row), "menuBlock"));
        // The check uses a differently written form of the stored number, which the blocklist is
        // expected to treat as the same number.
        QVERIFY(Blocked(u"+86 138 0013 8000"));
        // Once the number is blocked, a fresh menu of that row no longer offers the block action.
        QVERIFY(!page->RowMenu(row)->findChild<QAction*>("menuBlock"));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::BlocklistTest)
#include "tst_blocklist.moc"
