// Contacts in and out on the desktop: the import window (a spreadsheet's column mapping the user
// corrects, the dry-run report, the choice for a number the book has under another name, the
// import on the hub's worker with the window turning meanwhile) and the export of ticked contacts.
#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "app/hub_hosts.h"
#include "exchange/contact_files.h"
#include "ui/contact_model.h"
#include "ui/import_contacts.h"
#include "ui/page_contacts.h"
#include "ui_harness.h"

namespace tvk::test {

class ContactImportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    CPageContacts* Page() { return h_->Window().ContactsPage(); }
    // The text goes to disk byte for byte in binary mode, keeping the vCard's \r\n endings and the
    // UTF-8 names; the ofstream is a temporary, so the file is closed before the path is returned.
    QString Write(const char* name, const std::string& text) {
        const std::string path = h_->Documents() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path);
    }
    // The contact goes straight into the hub's database, not through the page or the import
    // window, so it is what the import plan compares file rows against.
    void AddContact(const std::u16string& name, const std::u16string& phone) {
        CTvkDataContact c;
        c.name = name;
        c.phone = phone;
        QVERIFY(h_->Hub().Db().Contacts().Add(c));
    }
    static QString Report(CImportContacts* w) { return w->findChild<QLabel*>("labelReport")->text(); }
    // Lines of the report list in display order, matched later by their whole text.
    static QStringList Items(CImportContacts* w) {
        QStringList out;
        auto* list = w->findChild<QListWidget*>("listReportItems");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // LoadFile returns before the plan exists, so every look at the mapping table, the report or
    // the import button must come after this wait.
    bool Planned(CImportContacts* w) {
        return h_->WaitFor([w] { return w->Plan() != nullptr; });
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        // The contacts page reads the book while it is shown.
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonContact"), Qt::LeftButton);
    }
    void cleanup() { h_.reset(); }

    // The headings say nothing the guess knows: the user maps the columns, and the report follows.
    void mappingCorrectedByTheUserChangesTheReport() {
        // Stored as 13800138000 under 老王, which the file's "138 0013 8000" matches once the spaces
        // are ignored: the same-number, different-name case.
        AddContact(u"老王", u"13800138000");
        // Each data row hits one verdict: 王小明 the same number, 李四 a new contact, 赵六 the too-short
        // number 12, 孙七 an empty phone cell.
        const QString csv = Write("list.csv",
                                  "A,B\n"
                                  "王小明,138 0013 8000\n"
                                  "李四,13900139000\n"
                                  "赵六,12\n"
                                  "孙七,\n");
        CImportContacts* w = Page()->OpenImport();
        QVERIFY(w);
        QCOMPARE(Page()->OpenImport(), w);  // one at a time
        w->LoadFile(csv);
        QVERIFY(Planned(w));
        auto* table = w->findChild<QTableWidget*>("tableMapping");
        QVERIFY(table->isVisible());
        // One table row per file column (A and B); cell (1,1) shows column B's first value as
        // read, spaces kept.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("138 0013 8000"));
        // The headings A and B say nothing, so no column is taken as name or phone and no row can
        // be imported yet.
        QVERIFY(!w->findChild<QAbstractButton*>("btnImport")->isEnabled());  // nothing to import yet

        // The combos are named comboRole1, comboRole2 from the first column on, and each entry
        // carries its ColumnRole as integer item data, which findData looks up.
        auto role = [&](int column, ColumnRole r) {
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("comboRole%1").arg(column));
            QVERIFY(combo);
            combo->setCurrentIndex(combo->findData(static_cast<int>(r)));
        };
        role(1, ColumnRole::kName);
        role(2, ColumnRole::kPhone);
        // A changed role rebuilds the plan asynchronously; exactly one new contact tells the test
        // the plan from the corrected mapping is in place.
        QVERIFY(h_->WaitFor([&] { return w->Plan() && w->Plan()->Count(Verdict::kNew) == 1; }));
        const QString report = Report(w);
        QVERIFY2(report.contains(QStringLiteral("新联系人 1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("同一号码、不同姓名 1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("号码无效（跳过） 1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("没有号码（跳过） 1")), qPrintable(report));
        const QStringList items = Items(w);
        QVERIFY2(
            items.contains(QStringLiteral("同一号码、不同姓名：王小明 138 0013 8000（通讯录中为 老王）")),
            qPrintable(items.join('\n')));
        QVERIFY(w->findChild<QWidget*>("panelSameNumber")->isVisible());
    }

    // Update: the book's contact takes the file's name; the import runs on the worker while the
    // window's loop keeps turning, and the page shows the new book.
    void sameNumberUpdateIsImportedOffTheUiThread() {
        AddContact(u"老王", u"13800138000");
        // The +86 and the spaces must reduce to 13800138000 for 王小明 to meet 老王; 李四 is new and
        // brings a NOTE.
        const QString vcf =
            Write("two.vcf",
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:王小明\r\nTEL:+86 138 0013 8000\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:李四\r\nTEL:13900139000\r\nNOTE:新客户\r\nEND:VCARD\r\n");
        CImportContacts* w = Page()->OpenImport();
        w->LoadFile(vcf);
        QVERIFY(Planned(w));
        QVERIFY(!w->findChild<QTableWidget*>("tableMapping")->isVisible());  // a vCard has no columns
        // Until update is chosen the same-number card counts for nothing: one to add, none to
        // update.
        QVERIFY(Report(w).contains(QStringLiteral("将新增 1 个，更新 0 个")));
        QTest::mouseClick(w->findChild<QAbstractButton*>("radioUpdate"), Qt::LeftButton);
        QCOMPARE(w->Choice(), SameNumberChoice::kUpdate);
        // The report recounts from the choice alone, without reading the file again.
        QVERIFY2(Report(w).contains(QStringLiteral("将新增 1 个，更新 1 个")), qPrintable(Report(w)));

        QSignalSpy done(w, &CImportContacts::imported);
        // A 1 ms timer counts loop turns; ticks > 0 once imported arrives means the window's event
        // loop kept running while the worker imported.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(1);
        QTest::mouseClick(w->findChild<QAbstractButton*>("btnImport"), Qt::LeftButton);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(ticks > 0);
        QCOMPARE(w->findChild<QLabel*>("labelStatus")->text(),
                 QStringLiteral("导入完成：新增 1 个，更新 1 个。"));
        QVERIFY(!w->findChild<QAbstractButton*>("btnImport")->isEnabled());
        // Rows in id order: 老王's row keeps its id and number but now holds the file's name, and 李四
        // follows as a new row with the note in other.
        QCOMPARE(h_->Scalar("select group_concat(name || ':' || phone || ':' || other, ',') from "
                            "(select * from table_contact order by id)"),
                 std::string("王小明:13800138000:,李四:13900139000:新客户"));
        QVERIFY(h_->WaitFor([&] { return !Page()->Loading() && Page()->Model()->ContactCount() == 2; }));
    }

    void anUnreadableFileSaysWhy() {
        CImportContacts* w = Page()->OpenImport();
        // gone.vcf is never written, so reading fails and the status gives the reason instead of a
        // plan.
        w->LoadFile(QString::fromStdString(h_->Documents() + "/gone.vcf"));
        auto* status = w->findChild<QLabel*>("labelStatus");
        QVERIFY2(h_->WaitFor([&] { return status->text().startsWith(QStringLiteral("无法读取这个文件：")); }),
                 qPrintable(status->text()));
        QVERIFY(!w->findChild<QAbstractButton*>("btnImport")->isEnabled());
    }

    void exportWritesOnlyTheTickedContacts() {
        AddContact(u"甲", u"13800138001");
        AddContact(u"乙", u"13800138002");
        AddContact(u"丙", u"13800138003");
        Page()->Reload();
        QVERIFY(h_->WaitFor([&] { return !Page()->Loading() && Page()->Model()->ContactCount() == 3; }));
        QListView* list = Page()->List();
        int ticked = 0;
        // Headers have no tick box and 乙 is left unticked; the loop stops after two ticks.
        for (int row = 0; row < Page()->Model()->rowCount() && ticked < 2; ++row) {
            if (Page()->Model()->IsHeader(row) || Page()->Model()->ContactAt(row).name == u"乙")
                continue;
            const QModelIndex index = Page()->Model()->index(row);
            list->scrollTo(index);
            // The click lands on the centre of the delegate's check button in viewport
            // coordinates, after scrollTo made the row visible.
            QTest::mouseClick(
                list->viewport(), Qt::LeftButton, {},
                ContactDelegate::ButtonRect(list->visualRect(index), ContactDelegate::kCheck).center());
            QVERIFY(index.data(ContactListModel::kCheckedRole).toBool());
            ++ticked;
        }
        QCOMPARE(Page()->Model()->CheckedCount(), size_t{2});
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CContactInfo")));  // a tick opens nothing

        const QString path = QString::fromStdString(h_->Documents() + "/ticked.csv");
        // With true the test expects only the ticked rows in the file; the notice comes after the
        // write, hence the polling wait.
        Page()->ExportTo(path, true);
        QTRY_VERIFY_WITH_TIMEOUT(h_->NoticeText().startsWith(QStringLiteral("已导出 2 个联系人")), 10000);
        auto file = ReadContactFile(path.toStdString());
        QVERIFY(file);
        std::vector<std::u16string> names;
        for (const ExchangeContact& p : file->People())
            names.push_back(p.name);
        // Sorted because only the set of names is checked, not their order in the file.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (std::vector<std::u16string>{u"丙", u"甲"}));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::ContactImportTest)
#include "tst_contact_import.moc"
