// The contact picker "选择联系人": filled from the whole book or from a list the caller gives,
// ticking rows, ticking all, searching as the user types without losing ticks, what OK and Enter
// pick (the ticked, else the highlighted; never nothing in silence), and what cancel and close
// hand back.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "ui/picker_model.h"
#include "ui/qt_text.h"
#include "ui/sms_contacts.h"
#include "ui_harness.h"

namespace tvk::test {

// Opens the picker through CSmsContacts::Open with a callback that stores what was chosen, then
// drives it with clicks and keys and reads the model it shows.
class SmsContactsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;
    // Empty optional: the callback was never called. An empty vector would mean it was called with
    // nobody.
    std::optional<std::vector<CTvkDataContact>> picked_;
    // Becomes null when the picker deletes itself, which the tests wait for after OK.
    QPointer<CSmsContacts> picker_;

    static CTvkDataContact Contact(std::u16string name, std::u16string phone) {
        CTvkDataContact c;
        c.name = std::move(name);
        c.phone = std::move(phone);
        return c;
    }
    // picked_ is reset first, so each open starts with no answer; the loop in
    // cancelAndCloseHandBackNothing relies on this.
    void Open(std::vector<CTvkDataContact> contacts) {
        picked_.reset();
        picker_ =
            CSmsContacts::Open(&h_->Window(), std::move(contacts),
                               [this](std::vector<CTvkDataContact> chosen) { picked_ = std::move(chosen); });
        QVERIFY(picker_->isVisible());
    }
    template <class T = QWidget>
    T* Control(const char* name) {
        return picker_->findChild<T*>(QString::fromLatin1(name));
    }
    void Click(const char* name) { QTest::mouseClick(Control<QAbstractButton>(name), Qt::LeftButton); }
    // Clicks the centre of the row's rectangle in the viewport; a click toggles that row's tick.
    void ClickRow(int row) {
        QListView* list = picker_->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // Reads the model's rows, which are only those the current search lets through, in the order
    // shown.
    QStringList Shown() {
        QStringList rows;
        for (int r = 0; r < picker_->Model()->rowCount(); ++r)
            rows << ToQ(picker_->Model()->ContactAt(r).name);
        return rows;
    }
    static QStringList Names(const std::vector<CTvkDataContact>& contacts) {
        QStringList names;
        for (const auto& c : contacts)
            names << ToQ(c.name);
        return names;
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() {
        // If the picker has already deleted itself, the pointer is null and the delete does
        // nothing.
        delete picker_.data();
        h_.reset();
    }

    void fromTheWholeBook() {
        for (auto [name, phone] :
             {std::pair{u"张三", u"13800138000"}, {u"Tom", u"13900139000"}, {u"曾经", u"13700137000"}}) {
            QVERIFY(h_->Hub().Db().Contacts().Add(Contact(name, phone)));
        }
        Open(h_->Hub().Db().Contacts().List());
        QCOMPARE(picker_->objectName(), QStringLiteral("CContactsDlg"));
        QCOMPARE(picker_->windowTitle(), QStringLiteral("选择联系人"));
        QCOMPARE(Control<QLabel>("labelTitle")->text(), QStringLiteral("选择联系人"));
        QVERIFY(picker_->isModal());
        QCOMPARE(Shown(), (QStringList{"曾经", "Tom", "张三"}));  // by name index: CJ, TOM, ZS
        QCOMPARE(picker_->Model()->data(picker_->Model()->index(0), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        // Ticks 张三, then 曾经; the picked list below follows row order, not the order of the clicks.
        ClickRow(2);
        ClickRow(0);
        QCOMPARE(Control<QLabel>("labelChecked")->text(), QStringLiteral("已选 2 人"));
        Click("btnOk");
        QVERIFY(picked_);
        QCOMPARE(Names(*picked_), (QStringList{"曾经", "张三"}));
        // The picked contacts keep their phone numbers, not just the names.
        QCOMPARE((*picked_)[1].phone, std::u16string(u"13800138000"));
        QVERIFY(h_->WaitFor([&] { return picker_.isNull(); }));  // it deletes itself
    }

    void fromTheCallersListWithSearchAndTickAll() {
        Open({Contact(u"", u"10086"), Contact(u"李四", u"13912345678"), Contact(u"李小龙", u"13800000001"),
              Contact(u"王五", u"02161381234")});
        // A contact with an empty name stays in the list and sorts first.
        QCOMPARE(Shown(), (QStringList{"", "李四", "李小龙", "王五"}));
        ClickRow(3);  // 王五
        auto* search = Control<QLineEdit>("EditSearch");
        // The search filters on each keystroke. "l" matches both names whose initials start with
        // L; the search button gives the same result.
        QTest::keyClicks(search, QStringLiteral("l"));
        QCOMPARE(search->text(), QStringLiteral("l"));
        QCOMPARE(Shown(), (QStringList{"李四", "李小龙"}));  // as typed: initials LS, LXL
        Click("ButtonSearch");
        QCOMPARE(Shown(), (QStringList{"李四", "李小龙"}));
        auto* all = Control<QAbstractButton>("btnCheckAll");
        // Ticking all ticks only the two shown rows. With 王五 ticked earlier, three are ticked once
        // the search is cleared.
        Click("btnCheckAll");
        QVERIFY(all->isChecked());
        QCOMPARE(all->property("image").toString(), QStringLiteral("tabBtnCheck.png"));
        search->clear();  // an emptied box shows the whole list again
        QCOMPARE(Shown().size(), 4);
        QCOMPARE(Control<QLabel>("labelChecked")->text(), QStringLiteral("已选 3 人"));
        // "138" matches by phone: 李小龙's number begins with it and 王五's contains it.
        QTest::keyClicks(search, QStringLiteral("138"));
        QCOMPARE(Shown(), (QStringList{"李小龙", "王五"}));
        // Unticking all unticks only the shown rows, so 李四, hidden now, stays ticked and is the
        // one picked.
        Click("btnCheckAll");  // unticks only what is shown
        QVERIFY(!all->isChecked());
        Click("btnOk");
        QVERIFY(picked_);
        QCOMPARE(Names(*picked_), (QStringList{"李四"}));
    }

    void cancelAndCloseHandBackNothing() {
        // Both buttons close the picker with a row ticked, and neither calls the callback.
        for (const char* button : {"btnCancel", "btnClosed"}) {
            Open({Contact(u"张三", u"1")});
            ClickRow(0);
            QCOMPARE(picker_->Checked().size(), size_t(1));
            Click(button);
            QVERIFY(!picked_);
            QVERIFY(h_->WaitFor([&] { return picker_.isNull(); }));
        }
    }

    // With nobody to pick, OK says so and the picker stays.
    void anEmptyListStillWorks() {
        // With no contacts, tick all and OK do nothing; the picker stays and the label says there
        // is nobody to pick.
        Open({});
        QCOMPARE(Shown(), QStringList{});
        Click("btnCheckAll");
        Click("btnOk");
        QVERIFY(!picked_);
        QVERIFY(picker_ && picker_->isVisible());
        QCOMPARE(Control<QLabel>("labelChecked")->text(), QStringLiteral("没有可选的联系人"));
    }

    // Typing narrows the list and highlights its first row; Enter picks the ticked people, else
    // the highlighted one (Up and Down move the highlight), and with nobody found it stays open
    // and says so.
    void enterPicksTheTickedOrTheHighlighted_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("tickRow");
        QTest::addColumn<QStringList>("picked");
        // Rows are sorted 曾经, 王五, 张三. A tickRow of -1 ticks nothing, and row 2 is 张三. Five Downs
        // from the top stop on the last row. "xyz" finds nobody, so Enter keeps the picker open
        // with the not-found message.
        QTest::newRow("initials, first match") << "zs" << 0 << -1 << QStringList{"张三"};
        QTest::newRow("down to the second") << "" << 1 << -1 << QStringList{"王五"};
        QTest::newRow("down past the end stays on the last") << "" << 5 << -1 << QStringList{"张三"};
        QTest::newRow("the ticked win over the highlighted") << "" << 0 << 2 << QStringList{"张三"};
        QTest::newRow("nobody found") << "xyz" << 0 << -1 << QStringList{};
    }
    void enterPicksTheTickedOrTheHighlighted() {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(int, tickRow);
        QFETCH(QStringList, picked);
        Open({Contact(u"张三", u"13800138000"), Contact(u"曾经", u"13700137000"),
              Contact(u"王五", u"02161381234")});
        QCOMPARE(Shown(), (QStringList{"曾经", "王五", "张三"}));
        auto* search = Control<QLineEdit>("EditSearch");
        // The search field has the keyboard when the picker opens, so keys go to it without a
        // click.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(search));
        if (tickRow >= 0)
            ClickRow(tickRow);
        QTest::keyClicks(search, typed);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Return);
        if (picked.isEmpty()) {
            QVERIFY(!picked_);
            QVERIFY(picker_ && picker_->isVisible());
            QCOMPARE(Control<QLabel>("labelChecked")->text(), QStringLiteral("没有找到联系人，请换个关键字"));
            return;
        }
        QVERIFY(picked_);
        QCOMPARE(Names(*picked_), picked);
        QVERIFY(h_->WaitFor([&] { return picker_.isNull(); }));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::SmsContactsTest)
#include "tst_sms_contacts.moc"
