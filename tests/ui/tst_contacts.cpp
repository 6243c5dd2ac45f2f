// The contacts page and the contact window on the real main window: the book under its letters,
// the right panel's search and "新建联系人", the row buttons, deleting after asking, adding a
// contact from a call-log entry or a call window, and loads that overtake each other.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "app/contacts_hub.h"
#include "common/text.h"
#include "ui/contact_model.h"
#include "ui/page_contacts.h"
#include "ui/page_records.h"
#include "ui/qt_text.h"
#include "ui/record_model.h"
#include "ui_harness.h"

namespace tvk::test {

// Every test builds its own harness in init and waits until both the contacts and call-log pages
// have finished loading before it starts.
class ContactsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    CPageContacts* Page() { return h_->Window().ContactsPage(); }
    ContactListModel* Model() { return Page()->Model(); }
    // The two pages load on their own, and a change to the book can start a load in either, so
    // settled needs both idle.
    bool Settled() {
        return h_->WaitFor([&] { return !Page()->Loading() && !h_->Window().Records()->Loading(); });
    }
    void Add(const std::u16string& name, const std::u16string& phone) {
        CTvkDataContact c;
        c.name = name;
        c.phone = phone;
        // guisudi is filled from the location lookup for the number; a row's phone text is built
        // from it, as the 移动|北京 check below shows.
        c.guisudi = h_->Hub().Db().Location().Describe(phone);
        QVERIFY(h_->Hub().Db().Contacts().Add(c));
    }
    void ShowContactsTab() {
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonContact"), Qt::LeftButton);
        QVERIFY(Settled());
    }
    // The list as text: headers as "[letter]", rows as their names.
    QStringList Shown() {
        QStringList rows;
        for (int r = 0; r < Model()->rowCount(); ++r) {
            const QModelIndex i = Model()->index(r);
            rows << (Model()->IsHeader(r) ? "[" + i.data(ContactListModel::kLabelRole).toString() + "]"
                                          : i.data(ContactListModel::kNameRole).toString());
        }
        return rows;
    }
    // Returns -1 when no contact row has the name.
    int RowOf(const QString& name) {
        for (int r = 0; r < Model()->rowCount(); ++r) {
            if (!Model()->IsHeader(r) && ToQ(Model()->ContactAt(r).name) == name)
                return r;
        }
        return -1;
    }
    // kOpen clicks 120 px into the row, away from the delegate's buttons, since opening is the row
    // body's action; every other button is hit at the centre of its rect. scrollTo comes first so
    // visualRect lies inside the viewport.
    void ClickRow(int row, ContactDelegate::Button button) {
        QListView* list = Page()->List();
        const QModelIndex index = Model()->index(row);
        list->scrollTo(index);
        const QRect item = list->visualRect(index);
        const QPoint at = button == ContactDelegate::kOpen
                              ? QPoint(item.left() + 120, item.center().y())
                              : ContactDelegate::ButtonRect(item, button).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // The object name is the failure message, so a missing window or button says which one.
    void Click(QWidget* window, const char* name) {
        QVERIFY2(window, name);
        auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QWidget* ContactWindow() { return UiHarness::TopWindow(QStringLiteral("CContactInfo")); }
    static QWidget* TipDialog() { return UiHarness::TopWindow(QStringLiteral("CTipDialog")); }
    // Yields null for a null window and defaults to QLabel, the type of most fields read in the
    // contact window.
    template <class T = QLabel>
    static T* In(QWidget* window, const char* name) {
        return window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Counts rows in the table itself, apart from whatever the list shows.
    int Contacts() { return std::stoi(h_->Scalar("select count(*) from table_contact")); }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        QVERIFY(Settled());
    }
    void cleanup() { h_.reset(); }

    void theTabListsTheBookUnderItsLetters() {
        Add(u"张三", u"13800138000");
        Add(u"Tom", u"13900139000");
        Add(u"", u"10086");
        Add(u"曾经", u"13700137000");
        Add(u"张飞", u"13600136000");
        // The stacked page holds the page itself, named as the skins name the custom control.
        QCOMPARE(Page()->objectName(), QStringLiteral("ContactList"));
        QCOMPARE(Model()->rowCount(), 0);  // nothing read before the tab is shown
        ShowContactsTab();
        QCOMPARE(h_->Child<QStackedWidget>("switch")->currentIndex(), 2);
        // The nameless contact comes first under an empty header, 曾经 sits under C apart from the Z
        // names, Tom under T, and 张飞 comes before 张三 within Z.
        QCOMPARE(Shown(), (QStringList{"[]", "", "[C]", "曾经", "[T]", "Tom", "[Z]", "张飞", "张三"}));
        // The nameless contact is counted too: five in all.
        QCOMPARE(Page()->findChild<QLabel*>("labelCount")->text(), QStringLiteral("共 5 位"));
        QVERIFY(Page()->findChild<QLabel*>("labelEmpty")->isHidden());
        const QModelIndex zs = Model()->index(RowOf("张三"));
        // The phone role joins the number and the stored location text with a space.
        QCOMPARE(zs.data(ContactListModel::kPhoneRole).toString(), QStringLiteral("13800138000 移动|北京"));
    }

    void searchNarrowsTheListAndAnEmptiedBoxRestoresIt() {
        Add(u"张三", u"13800138000");
        Add(u"李四", u"13912345678");
        Add(u"王五", u"02161381234");
        auto* box = h_->Child<QLineEdit>("EditSerch");
        // Typing searches at once and brings the contacts page up.
        QTest::keyClicks(box, QStringLiteral("zs"));
        QVERIFY(Settled());
        QCOMPARE(h_->Child<QStackedWidget>("switch")->currentIndex(), 2);
        // "zs" finds only 张三, so the search matches a name's letters and not only its characters.
        QCOMPARE(Shown(), (QStringList{"[Z]", "张三"}));
        box->clear();
        QVERIFY(Settled());
        // An emptied box restores the whole book.
        QCOMPARE(Shown(), (QStringList{"[L]", "李四", "[W]", "王五", "[Z]", "张三"}));

        // "ButtonSerch" from another page.
        h_->Window().SelectPage(0);
        box->setText(QStringLiteral("138"));
        // setText searches like typing and brings the contacts page up, so this second
        // SelectPage(0) puts the window back on page 0 before the button is pressed.
        h_->Window().SelectPage(0);
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonSerch"), Qt::LeftButton);
        QVERIFY(Settled());
        QCOMPARE(h_->Child<QStackedWidget>("switch")->currentIndex(), 2);
        // "138" is found anywhere in a number: 13800138000 and 02161381234 match, 13912345678 does
        // not.
        QCOMPARE(Shown(), (QStringList{"[W]", "王五", "[Z]", "张三"}));

        // keyClicks appends to "138", so the box holds "1389999", which matches nothing.
        QTest::keyClicks(box, QStringLiteral("9999"));
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 0);
        QCOMPARE(Page()->findChild<QLabel*>("labelEmpty")->text(), QStringLiteral("没有找到联系人"));
        QVERIFY(!Page()->findChild<QLabel*>("labelEmpty")->isHidden());
    }

    // A new search's results start at their top, wherever the list was scrolled before.
    void aNewSearchStartsAtTheTop() {
        std::vector<CTvkDataContact> book;
        for (int i = 0; i < 3000; ++i) {
            CTvkDataContact c;
            // Names 联系人0000 to 联系人2999 and numbers 13800001000 to 13800003999, so "13800001" later
            // matches the 1000 numbers 13800001000 to 13800001999.
            c.name = QStringLiteral("联系人%1").arg(i, 4, 10, QLatin1Char('0')).toStdU16String();
            c.phone = u"1380000" + QString::number(1000 + i).toStdU16String();
            book.push_back(std::move(c));
        }
        QVERIFY(h_->Hub().Db().Contacts().AddAll(book));
        ShowContactsTab();
        QScrollBar* bar = Page()->List()->verticalScrollBar();
        // Rows come in batches, so the bar has a range only once enough of them are in.
        QVERIFY(h_->WaitFor([&] { return bar->maximum() > 0; }));
        // Scrolled halfway down before searching; the results must still start at value 0.
        bar->setValue(bar->maximum() / 2);
        auto* box = h_->Child<QLineEdit>("EditSerch");
        QTest::keyClicks(box, QStringLiteral("13800001"));
        QVERIFY(Settled());
        QVERIFY(Model()->rowCount() > 100);
        QCOMPARE(bar->value(), 0);
        // Scrolled to the bottom of the results; clearing the box must bring the full list back at
        // its top.
        bar->setValue(bar->maximum());
        box->clear();
        QVERIFY(Settled());
        QCOMPARE(bar->value(), 0);
    }

    void addingFromACallLogEntryNamesTheEntry() {
        CTvkDataCallLog call;
        call.phone = u"13912345678";
        call.type = kCallFixedIn;
        // One fixed-line incoming call whose number has no contact yet.
        QVERIFY(h_->Hub().Db().CallLog().Add(call));
        CPageRecords* records = h_->Window().Records();
        records->Reload();
        QVERIFY(Settled());
        QListView* log = records->List();
        // Entry 0 is that call, the only one in the log.
        const QRect entry = log->visualRect(records->Model()->index(0));
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                          RecordDelegate::ButtonRect(entry, RecordDelegate::kAddContact).center());

        QWidget* window = ContactWindow();
        QVERIFY(window);
        // A number with no contact opens the window in add mode, the number filled in and the
        // details panel hidden.
        QCOMPARE(window->windowTitle(), QStringLiteral("添加联系人"));
        QVERIFY(In<QWidget>(window, "PanelAdd")->isVisible());
        QVERIFY(In<QWidget>(window, "PanelDetails")->isHidden());
        QCOMPARE(In<QLineEdit>(window, "EditPhone")->text(), QStringLiteral("13912345678"));
        In<QLineEdit>(window, "EditName")->insert(QStringLiteral("李四"));  // keyClicks types ASCII only
        QTest::keyClicks(In<QLineEdit>(window, "EditCompany"), QStringLiteral("Tovrilka"));
        // Save writes the contact and turns the same window into its details view; the title
        // changes with it.
        Click(window, "ButtonSave");
        QVERIFY(Settled());
        QVERIFY(In<QWidget>(window, "PanelDetails")->isVisible());
        QCOMPARE(In(window, "InfoName")->text(), QStringLiteral("李四"));
        // The number is followed by its location in parentheses.
        QCOMPARE(In(window, "InfoPhone")->text(),
                 "13912345678 (" + ToQ(h_->Hub().Db().Location().Describe(u"13912345678")) + ")");
        QCOMPARE(In(window, "InfoCompany")->text(), QStringLiteral("Tovrilka"));
        QCOMPARE(In<QListWidget>(window, "ListCalls")->count(), 1);  // the call with this number
        QCOMPARE(window->windowTitle(), QStringLiteral("联系人详情"));
        // The call log shows the new name at once.
        QCOMPARE(records->Model()->data(records->Model()->index(0), RecordListModel::kNameRole).toString(),
                 QStringLiteral("李四"));
        QCOMPARE(Contacts(), 1);

        // The entry of a contact's number opens the contact (after the first window closed).
        Click(window, "btnClosed");
        // The test waits for the window to be gone before clicking again, since only one contact
        // window is open at a time.
        QVERIFY(h_->WaitFor([] { return ContactWindow() == nullptr; }));
        // The same button on the same entry now opens the existing contact instead of adding one.
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                          RecordDelegate::ButtonRect(entry, RecordDelegate::kAddContact).center());
        window = ContactWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("联系人详情"));
        QCOMPARE(In(window, "InfoName")->text(), QStringLiteral("李四"));
    }

    void editAndCancelInTheContactWindow() {
        Add(u"张三", u"13800138000");
        ShowContactsTab();
        // Clicking the row body opens the contact in details mode.
        ClickRow(RowOf("张三"), ContactDelegate::kOpen);
        QWidget* window = ContactWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("联系人详情"));
        // A second contact window does not open while one is there.
        h_->Hub().Contacts().OpenNewContact(u"1");
        QCOMPARE(UiHarness::Windows(QStringLiteral("CContactInfo")).size(), 1);
        QVERIFY(In<QWidget>(window, "PanelDetails")->isVisible());

        Click(window, "ButtonEdit");
        QVERIFY(In<QWidget>(window, "PanelAdd")->isVisible());
        auto* name = In<QLineEdit>(window, "EditName");
        QCOMPARE(name->text(), QStringLiteral("张三"));
        name->setText(QStringLiteral("张三丰"));
        // Cancel drops the edited name: the details still show 张三 and the database was not
        // written.
        Click(window, "ButtonCancel");
        QVERIFY(In<QWidget>(window, "PanelDetails")->isVisible());
        QCOMPARE(In(window, "InfoName")->text(), QStringLiteral("张三"));
        QCOMPARE(h_->Scalar("select name from table_contact"), std::string("张三"));

        Click(window, "ButtonEdit");
        name->setText(QStringLiteral("王小明"));
        QTest::keyClick(name, Qt::Key_Return);  // Return saves
        QVERIFY(Settled());
        QCOMPARE(In(window, "InfoName")->text(), QStringLiteral("王小明"));
        QCOMPARE(Shown(), (QStringList{"[W]", "王小明"}));  // the page reloaded under its new letter
        Click(window, "btnClosed");
        QVERIFY(h_->WaitFor([] { return ContactWindow() == nullptr; }));
        // After closing, the hub holds no window, so the next open creates a new one.
        QCOMPARE(h_->Hub().Contacts().Window(), nullptr);
    }

    void newContactFromTheRightPanel() {
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonCreate"), Qt::LeftButton);
        QWidget* window = ContactWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("添加联系人"));
        QCOMPARE(In(window, "labelTitle")->text(), QStringLiteral("添加联系人"));
        // A name only, no phone.
        In<QLineEdit>(window, "EditName")->insert(QStringLiteral("没号码"));
        Click(window, "ButtonSave");
        // Saving without a phone shows this notice, keeps the window in add mode and writes
        // nothing.
        QCOMPARE(h_->NoticeText(), QStringLiteral("请填写联系人姓名和手机号再保存"));
        QVERIFY(In<QWidget>(window, "PanelAdd")->isVisible());
        QCOMPARE(Contacts(), 0);
        // Typed with a +86 prefix, spaces and dashes; it is stored as the bare 11 digits.
        QTest::keyClicks(In<QLineEdit>(window, "EditPhone"), QStringLiteral("+86 138-0013-8000"));
        Click(window, "ButtonSave");
        QCOMPARE(h_->Scalar("select phone from table_contact"), std::string("13800138000"));
        ShowContactsTab();
        // The new contact lists under M.
        QCOMPARE(Shown(), (QStringList{"[M]", "没号码"}));
    }

    void deletingAsksFirstAndCancelDeletesNothing() {
        Add(u"张三", u"13800138000");
        Add(u"李四", u"13912345678");
        ShowContactsTab();
        // Both ways out of the confirmation, Cancel and the close button, must leave both
        // contacts.
        for (const char* no : {"ButtonCancel", "btnClosed"}) {
            ClickRow(RowOf("张三"), ContactDelegate::kDelete);
            QWidget* tip = TipDialog();
            QVERIFY(tip);
            QCOMPARE(tip->windowTitle(), QStringLiteral("删除联系人"));
            QCOMPARE(In(tip, "labelText")->text(), QStringLiteral("您确定删除联系人《张三》吗？"));
            Click(tip, no);
            // The dialog must be gone before the next round opens another.
            QVERIFY(h_->WaitFor([] { return TipDialog() == nullptr; }));
            QCOMPARE(Contacts(), 2);
        }
        ClickRow(RowOf("张三"), ContactDelegate::kDelete);
        Click(TipDialog(), "ButtonOK");
        QVERIFY(Settled());
        QCOMPARE(Contacts(), 1);
        QCOMPARE(Shown(), (QStringList{"[L]", "李四"}));

        // The page's delete button clears the whole book, after its own confirmation.
        Click(Page(), "ButtonDelete");
        QWidget* tip = TipDialog();
        QVERIFY(tip);
        QCOMPARE(In(tip, "labelText")->text(), QStringLiteral("您确定清空本地联系人吗？"));
        Click(tip, "ButtonOK");
        QVERIFY(Settled());
        QCOMPARE(Contacts(), 0);
        QCOMPARE(Model()->rowCount(), 0);
        // An empty book shows a different hint from the no-match text of a search.
        QCOMPARE(Page()->findChild<QLabel*>("labelEmpty")->text(),
                 QStringLiteral("还没有联系人，点击“添加联系人”新建"));
    }

    void rowButtonsDialAndOpenTheConversation() {
        auto box = h_->PlugReady(4, 1, "010");
        Add(u"张三", u"62345678");
        ShowContactsTab();
        // Each dial button sends the contact's number to the plugged box as one frame; the test
        // compares the newest frame with the whole expected byte sequence, and the tel and mobile
        // buttons send different frames for the same number.
        ClickRow(RowOf("张三"), ContactDelegate::kCallTel);
        QCOMPARE(h_->WaitFrames(box, 1).back(),
                 (Bytes{0xA5, 0xFF, 0x0D, 0x30, '6', '2', '3', '4', '5', '6', '7', '8', 0x55}));
        // The page settles between dials before the next row click.
        QVERIFY(Settled());
        ClickRow(RowOf("张三"), ContactDelegate::kCallMobile);
        QCOMPARE(h_->WaitFrames(box, 2).back(),
                 (Bytes{0xA5, 0xF1, 0x0C, '6', '2', '3', '4', '5', '6', '7', '8', 0x55}));
        QVERIFY(Settled());
        // The SMS button opens a conversation window addressed to the contact.
        ClickRow(RowOf("张三"), ContactDelegate::kSms);
        QWidget* conversation = UiHarness::TopWindow(QStringLiteral("CNewSmsDlg"));
        QVERIFY(conversation);
        QCOMPARE(conversation->findChild<QLabel*>("userName")->text(), QStringLiteral("张三"));
        QCOMPARE(conversation->findChild<QLabel*>("userPhone")->text(), QStringLiteral("62345678"));
    }

    void theCallWindowsHeadOpensTheContactWindow() {
        auto box = h_->Plug(u"box");
        // An incoming caller frame carrying 013912345678 opens the call window.
        h_->Receive(box, FixedCallerFrame("013912345678"));
        QWidget* call = UiHarness::TopWindow(QStringLiteral("CCallInUI"));
        QVERIFY(call);
        // Its head button opens the contact window in add mode, the number shown without its
        // leading 0.
        Click(call, "btnHead");
        QWidget* window = ContactWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("添加联系人"));
        QCOMPARE(In<QLineEdit>(window, "EditPhone")->text(), QStringLiteral("13912345678"));
        QVERIFY(call->isVisible());  // the call goes on
    }

    // Texts a label could read as markup, and very long ones, show as they are stored.
    void textsShowVerbatim() {
        // Tags, an entity, a percent sign, a backslash and both kinds of quote; a label reading
        // rich text would render or swallow some of them.
        const QString markup = QStringLiteral("<b>粗体</b> &amp; 100% C:\\dir 'q' \"qq\"");
        // 10000 characters, stored in home through a direct update of the record.
        const QString longText(10000, QChar(u'长'));
        Add(FromQ(markup), u"100");
        Add(u"长名", u"101");
        CTvkDataContact c = h_->Hub().Db().Contacts().ByNumber(u"101");
        c.home = FromQ(longText);
        QVERIFY(h_->Hub().Db().Contacts().Update(c));
        ShowContactsTab();
        ClickRow(RowOf(markup), ContactDelegate::kOpen);
        QWidget* window = ContactWindow();
        QCOMPARE(In(window, "InfoName")->text(), markup);
        // The plain-text format is what keeps the tags shown as stored.
        QCOMPARE(In(window, "InfoName")->textFormat(), Qt::PlainText);
        Click(window, "btnClosed");
        QVERIFY(h_->WaitFor([] { return ContactWindow() == nullptr; }));
        ClickRow(RowOf("长名"), ContactDelegate::kOpen);
        window = ContactWindow();
        QCOMPARE(In(window, "InfoHome")->text(), longText);
        Click(window, "ButtonEdit");
        QCOMPARE(In<QLineEdit>(window, "EditHome")->text(), longText);
        Click(window, "ButtonSave");  // saving unchanged keeps every character
        // The stored home is compared with the original in full after the unchanged save.
        QCOMPARE(U16(h_->Scalar("select home from table_contact where phone='101'")), FromQ(longText));
    }

    void oddNamesKeepTheListInOneLinePerRow() {
        // An emoji name, a name with a line break, and a name of spaces.
        Add(u"\U0001F600笑", u"100");
        Add(u"行1\n行2", u"101");
        Add(u"   ", u"102");
        ShowContactsTab();
        // The line break shows as a space so 行1 行2 sits on one row under X, and the blank and
        // emoji names each get a # header of their own, the blank one first and the emoji one
        // last.
        QCOMPARE(Shown(), (QStringList{"[#]", "   ", "[X]", "行1 行2", "[#]", "\U0001F600笑"}));
        // Row 0 is a header row.
        QCOMPARE(Model()->index(0).data(ContactListModel::kHeaderRole).toBool(), true);
    }

    // Elements of an earlier load never reach the list once a newer load began.
    void aNewerLoadDropsTheRestOfAnEarlierOne() {
        ShowContactsTab();
        // Contacts with only a name and an index, handed straight to Fill without the database.
        std::vector<CTvkDataContact> early(5000), late(3);
        for (size_t i = 0; i < early.size(); ++i) {
            early[i].name = u"early";
            early[i].nameindex = u"EARLY";
        }
        for (size_t i = 0; i < late.size(); ++i) {
            late[i].name = u"late";
            late[i].nameindex = u"LATE";
        }
        QStringList inserted;
        // Records the name of every row the model inserts, headers giving "".
        connect(Model(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        inserted << Model()->index(row).data(ContactListModel::kNameRole).toString();
                });
        Page()->Fill(early);
        QVERIFY(Page()->Loading());
        QCOMPARE(Model()->rowCount(), int(CPageContacts::kFirstBatch));  // the first batch only, so far
        // The first load's first batch is forgotten; from here only rows of the second load may be
        // inserted.
        inserted.clear();
        Page()->Fill(late);
        QVERIFY(Settled());
        QTest::qWait(50);  // the earlier load's next batch was already queued
        // One header and the three late contacts; none of the 5000 early ones remain.
        QCOMPARE(Model()->rowCount(), 4);
        QCOMPARE(inserted, (QStringList{"", "late", "late", "late"}));  // the header's name is ""
    }

    // A large book: a screenful shows from its first contacts while the rest is read, and the
    // whole list goes on from those rows without emptying the list; a whole list that begins
    // otherwise is not taken as their continuation.
    void aLargeBookFillsOnFromItsFirstScreen() {
        // 1200 contacts cycling through five names, Chinese, Latin, empty, one starting with an
        // emoji and one with a full-width letter, numbered 13910000000 upward.
        std::vector<CTvkDataContact> batch(1200);
        const std::u16string names[] = {u"张三", u"Tom", u"", u"\U0001F600笑", u"\xFF21宽"};
        for (size_t i = 0; i < batch.size(); ++i) {
            batch[i].name = names[i % 5];
            batch[i].phone = u"139" + ToU16(10000000 + static_cast<int>(i));
        }
        QVERIFY(h_->Hub().Db().Contacts().AddAll(batch));
        int resets = 0;
        // One reset for the whole load means the full list continued from the first screen instead
        // of emptying the list and starting over.
        connect(Model(), &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        ShowContactsTab();
        QCOMPARE(resets, 1);
        // The list shows the contacts in the same order, by id, as a direct read of the book
        // returns them.
        const auto book = h_->Hub().Contacts().LoadContacts();
        QCOMPARE(Model()->ContactCount(), book.size());
        std::vector<int> shown, read;
        for (int r = 0; r < Model()->rowCount(); ++r) {
            if (!Model()->IsHeader(r))
                shown.push_back(Model()->ContactAt(r).id);
        }
        for (const CTvkDataContact& c : book)
            read.push_back(c.id);
        QVERIFY(shown == read);
        QCOMPARE(Page()->findChild<QLabel*>("labelCount")->text(), QStringLiteral("共 1200 位"));

        // A model of its own, driven by hand through one load's steps.
        ContactListModel model;
        // The first screen holds the book's first two contacts, and ShowMore shows them under that
        // load's generation.
        const int generation = model.BeginLoad({book[0], book[1]});
        model.ShowMore(generation, 10);
        std::vector<CTvkDataContact> other = book;
        std::swap(other[0], other[1]);
        // A whole list whose first two contacts are swapped is no continuation of the rows shown,
        // so it is refused and the two rows stay.
        QVERIFY(!model.CompleteLoad(generation, other));
        QCOMPARE(model.ContactCount(), size_t{2});
        std::vector<CTvkDataContact> whole = book;
        // A whole list under a later generation is refused too.
        QVERIFY(!model.CompleteLoad(generation + 1, whole));
        // The right list under the right generation completes the load.
        QVERIFY(model.CompleteLoad(generation, whole));
        QCOMPARE(model.ContactCount(), book.size());
        QCOMPARE(model.rowCount(), 3);  // the header and the two rows shown; the rest comes in batches
    }

    // Keys typed faster than the book is read: only the last key's result reaches the list, and a
    // list still being read when another one is filled never arrives after it.
    void aSearchTypedFastShowsOnlyTheLastKeysResult() {
        // 3000 contacts 早0 to 早2999 with numbers beginning 1380000, so the early keys "1" and "13"
        // match all of them.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(h_->Hub().Db().Contacts().Add([&] {
                CTvkDataContact c;
                c.name = u"早" + ToU16(i);
                c.phone = u"1380000" + ToU16(10000 + i);
                return c;
            }()));
        Add(u"李四", u"13912345678");
        ShowContactsTab();
        // The 3000 plus 李四.
        QCOMPARE(Model()->ContactCount(), size_t{3001});
        QStringList inserted;
        connect(Model(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        inserted << Model()->index(row).data(ContactListModel::kNameRole).toString();
                });
        auto* box = h_->Child<QLineEdit>("EditSerch");
        QTest::keyClicks(box, QStringLiteral("13912"));  // "1" and "13" match the whole book
        inserted.clear();                                // from here on, only the last key's rows may come
        QVERIFY(Settled());
        QTest::qWait(100);  // a read of an earlier key that was still going has had time to arrive
        // Only 李四 remains for "13912".
        QCOMPARE(Shown(), (QStringList{"[L]", "李四"}));
        // Any row inserted after the last key is a header or 李四; a row from an earlier key's read
        // would fail here.
        for (const QString& name : inserted)
            QVERIFY2(name.isEmpty() || name == QStringLiteral("李四"), qPrintable(name));

        // A reload whose read is overtaken by a fill of the page: the read never shows.
        inserted.clear();
        // The reload's read is still going when Fill replaces the list.
        Page()->Reload();
        QVERIFY(Page()->Loading());
        std::vector<CTvkDataContact> late(1);
        late[0].name = u"late";
        late[0].nameindex = u"LATE";
        Page()->Fill(late);
        QVERIFY(Settled());
        QTest::qWait(100);
        QCOMPARE(Shown(), (QStringList{"[L]", "late"}));
        // Exactly one header and late were inserted; the reload's rows never arrived.
        QCOMPARE(inserted, (QStringList{"", "late"}));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::ContactsTest)
#include "tst_contacts.moc"
