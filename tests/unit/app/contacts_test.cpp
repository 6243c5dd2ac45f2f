// The contact book as the hub keeps it: the order and headers of the list, the search, the
// contact window's save rules, deleting with a confirmation, the one-window rule, the places that
// open the window (call windows, numbers of the call log), batch adds from call lists and
// restores, and odd or hostile texts.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <sstream>
#include <thread>

#include "app/contact_book.h"
#include "app/contact_book_reader.h"
#include "app/contacts_hub.h"
#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

class ContactBook : public test::HubFixture {
  protected:
    static CTvkDataContact Contact(std::u16string name, std::u16string phone) {
        CTvkDataContact c;
        c.name = std::move(name);
        c.phone = std::move(phone);
        return c;
    }
    ContactsHub& Book() { return hub_->Contacts(); }
    void Add(std::u16string name, std::u16string phone) {
        ASSERT_TRUE(hub_->Db().Contacts().Add(Contact(std::move(name), std::move(phone))));
    }
    static std::vector<std::u16string> Names(const std::vector<CTvkDataContact>& contacts) {
        std::vector<std::u16string> names;
        for (const auto& c : contacts)
            names.push_back(c.name);
        return names;
    }
    static std::vector<int> Ids(const std::vector<CTvkDataContact>& contacts) {
        std::vector<int> ids;
        for (const auto& c : contacts)
            ids.push_back(c.id);
        return ids;
    }
    CContactInfo& Window() {
        EXPECT_NE(Book().Window(), nullptr);
        return *Book().Window();
    }
    HeadlessContactView& View() { return static_cast<HeadlessContactView&>(Window().View()); }
    // Saves through a new "添加联系人" window, as a user would.
    bool SaveNew(const ContactFields& fields) {
        Book().OpenNewContact(u"");
        const bool ok = Window().Save(fields);
        Window().Close();
        loop_.runPending();
        return ok;
    }
    int Reloads() {
        return shell_.reloads(Page::kContacts) + shell_.reloads(Page::kCallLog) + shell_.reloads(Page::kSms) +
               shell_.reloads(Page::kNotes);
    }
};

// ---- the list ----------------------------------------------------------------------------------

TEST_F(ContactBook, ListIsSortedByNameIndexWithAHeaderPerLetter) {
    Add(u"张三", u"13800138000");
    Add(u"Tom", u"13900139000");
    Add(u"", u"100");
    Add(u"曾经", u"13700137000");
    Add(u"张飞", u"13600136000");  // ZF sorts before ZS: the whole index counts, not its letter

    const auto book = Book().LoadContacts();
    EXPECT_EQ(Names(book), (std::vector<std::u16string>{u"", u"曾经", u"Tom", u"张飞", u"张三"}));
    std::vector<std::u16string> shown;
    for (const ContactListElement& e : ContactListElements(book))
        shown.push_back(e.IsHeader() ? u"[" + HeaderLabel(e.letter) + u"]" : book[e.contact].name);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"[]", u"", u"[C]", u"曾经", u"[T]", u"Tom", u"[Z]",
                                                  u"张飞", u"张三"}));
}

TEST_F(ContactBook, SortComparesCodeUnitsAndPrefixesComeFirst) {
    std::vector<CTvkDataContact> book(4);
    const std::u16string indexes[] = {u"ZSB", u"\xFF21", u"ZS", u"\U0001F600"};  // full-width A, an emoji
    for (size_t i = 0; i < book.size(); ++i)
        book[i].nameindex = indexes[i];
    SortContactBook(book);
    // A surrogate (0xD83D) sorts below the full-width letter (0xFF21), unlike in code points.
    EXPECT_EQ(book[0].nameindex, u"ZS");
    EXPECT_EQ(book[1].nameindex, u"ZSB");
    EXPECT_EQ(book[2].nameindex, u"\U0001F600");
    EXPECT_EQ(book[3].nameindex, u"\xFF21");
}

// The page's list is read on a worker with a connection of its own and reaches the UI thread
// through the loop: the same rows in the same order as the hub's own read, for every key.
TEST_F(ContactBook, ListReadOffTheUiThreadMatchesTheHubsOwnRead) {
    hub_->Db().UserDb().SetAccount(u"A");
    Add(u"张三", u"13800138000");
    Add(u"Tom", u"13900139000");
    Add(u"", u"100");
    Add(u"50% off", u"101");
    hub_->Db().UserDb().SetAccount(u"");
    Add(u"张无主", u"13800000000");
    hub_->Db().UserDb().SetAccount(u"A");
    for (const std::u16string key : {u"", u"138", u"zs", u"%", u"王"}) {
        std::optional<std::vector<CTvkDataContact>> shown;
        bool onUiThread = false;
        Book().ListContactBook(key, [&](std::vector<CTvkDataContact> sorted, bool) {
            onUiThread = loop_.isUiThread();
            shown = std::move(sorted);
        });
        EXPECT_FALSE(shown) << "the list is read off the UI thread, not while asking";
        ASSERT_TRUE(Until([&] { return shown.has_value(); })) << U8(key);
        EXPECT_TRUE(onUiThread);
        const auto read = Book().SearchContactBook(key);
        EXPECT_EQ(Names(*shown), Names(read)) << U8(key);
        EXPECT_EQ(Ids(*shown), Ids(read)) << U8(key);
        EXPECT_EQ(shown->empty(), key == u"王") << U8(key);
    }
    // A change the hub just wrote is in the next list.
    Add(u"李四", u"13700137000");
    std::vector<std::u16string> names;
    Book().ListContactBook(u"", [&](std::vector<CTvkDataContact> sorted, bool) { names = Names(sorted); });
    ASSERT_TRUE(Until([&] { return !names.empty(); }));
    // The account's contacts only: nobody's "张无主" is not among them.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"50% off", u"李四", u"Tom", u"张三"}));
}

// A large book comes first as its first contacts, read by a query of their own, then whole: the
// first part is exactly the beginning of the whole list (code-unit order, where SQLite's own
// order differs; equal indexes in the order they were added; no other account's rows).
TEST_F(ContactBook, ALargeBookShowsItsFirstContactsFirstInTheListsOrder) {
    hub_->Db().UserDb().SetAccount(u"B");
    Add(u"别人", u"1");
    hub_->Db().UserDb().SetAccount(u"");
    Add(u"无主", u"2");
    hub_->Db().UserDb().SetAccount(u"A");
    // In SQLite's own (UTF-8) order the full-width letters would come before the emoji.
    const std::u16string names[] = {u"\U0001F600笑", u"\xFF21宽", u"", u"\xFF21", u"\xFFE5元", u"\xFFE5"};
    std::vector<CTvkDataContact> batch;
    for (int i = 0; i < 1200; ++i)
        batch.push_back(Contact(names[i % 6], u"139" + ToU16(10000000 + i)));
    ASSERT_TRUE(hub_->Db().Contacts().AddAll(batch));
    std::vector<std::vector<CTvkDataContact>> parts;
    std::vector<bool> complete;
    Book().ListContactBook(u"", [&](std::vector<CTvkDataContact> sorted, bool whole) {
        parts.push_back(std::move(sorted));
        complete.push_back(whole);
    });
    ASSERT_TRUE(Until([&] { return !complete.empty() && complete.back(); }));
    ASSERT_EQ(complete, (std::vector<bool>{false, true}));
    const auto book = Book().LoadContacts();
    ASSERT_EQ(book.size(), 1200u);  // the account's own: neither B's nor nobody's
    EXPECT_EQ(Ids(parts[1]), Ids(book));
    ASSERT_EQ(parts[0].size(), size_t{ContactBookReader::kHeadRows});
    EXPECT_EQ(Ids(parts[0]), Ids({book.begin(), book.begin() + ContactBookReader::kHeadRows}));
    // The first part spans the nameless, the emoji and the first full-width letters.
    EXPECT_EQ(parts[0][0].name, u"");
    EXPECT_EQ(parts[0][199].name, u"");
    EXPECT_EQ(parts[0][200].nameindex[0], 0xD83D);
    EXPECT_EQ(parts[0].back().nameindex[0], 0xFF21);

    // A search has no first part: it comes whole.
    complete.clear();
    Book().ListContactBook(u"张",
                           [&](std::vector<CTvkDataContact>, bool whole) { complete.push_back(whole); });
    ASSERT_TRUE(Until([&] { return !complete.empty(); }));
    EXPECT_EQ(complete, std::vector<bool>{true});
}

// A newer request (a keystroke typed before the last result came) supersedes the older ones:
// only the newest list is ever shown, and a cancelled one never is.
TEST_F(ContactBook, ANewerListRequestSupersedesTheOlderOnes) {
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(hub_->Db().Contacts().Add(Contact(u"张" + ToU16(i), u"1380000" + ToU16(10000 + i))));
    Add(u"李四", u"13912345678");
    std::vector<std::u16string> shownKeys;
    std::vector<size_t> sizes;
    auto ask = [&](std::u16string key) {
        Book().ListContactBook(key, [&, key](std::vector<CTvkDataContact> sorted, bool complete) {
            if (!complete)
                return;  // the first screen of the whole book; the whole list follows
            shownKeys.push_back(key);
            sizes.push_back(sorted.size());
        });
    };
    ask(u"");
    ask(u"1");
    ask(u"13");
    ask(u"13912");
    ASSERT_TRUE(Until([&] { return !shownKeys.empty(); }));
    // Whatever the worker had begun meanwhile, nothing of the older requests arrives later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop_.runPending();
    EXPECT_EQ(shownKeys, std::vector<std::u16string>{u"13912"});
    EXPECT_EQ(sizes, std::vector<size_t>{1});

    ask(u"");
    Book().CancelContactBook();
    ask(u"1");
    Book().CancelContactBook();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop_.runPending();
    EXPECT_EQ(shownKeys.size(), 1u);
    ask(u"李");
    ASSERT_TRUE(Until([&] { return shownKeys.size() == 2; }));
    EXPECT_EQ(shownKeys.back(), u"李");
    EXPECT_EQ(sizes.back(), 1u);
}

// A reader that goes while its reads are queued or running (the page closed, the program ends)
// hands nothing to the UI thread afterwards: its results name a reader that is gone.
TEST_F(ContactBook, AReaderThatGoesHandsNothingOverAfterwards) {
    std::vector<CTvkDataContact> batch;
    for (int i = 0; i < 3000; ++i)
        batch.push_back(Contact(u"张" + ToU16(i), u"1380000" + ToU16(10000 + i)));
    ASSERT_TRUE(hub_->Db().Contacts().AddAll(batch));
    const std::u16string path = U16(docs_ + "/TovrilkaDialer/Data/db_dialer.db");
    int shown = 0;
    for (int wait : {0, 1, 5, 20}) {
        auto reader = std::make_unique<ContactBookReader>(loop_, path);
        reader->Read(u"", u"", [&](std::vector<CTvkDataContact>, bool) { ++shown; });
        reader->Release(std::vector<CTvkDataContact>(batch));
        reader->Read(u"", u"1", [&](std::vector<CTvkDataContact>, bool) { ++shown; });
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        reader.reset();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop_.runPending();
    EXPECT_EQ(shown, 0);
}

struct SearchCase {
    const char* what;
    std::u16string key;
    std::vector<std::u16string> found;
};

class ContactSearch : public ContactBook, public testing::WithParamInterface<SearchCase> {};

TEST_P(ContactSearch, FindsByNameNumberOrInitials) {
    hub_->Db().UserDb().SetAccount(u"A");
    Add(u"张三", u"13800138000");
    Add(u"李四", u"13912345678");
    Add(u"Tom", u"02161381234");
    Add(u"50% off", u"100");
    Add(u"under_score", u"101");
    Add(u"back\\slash", u"102");
    hub_->Db().UserDb().SetAccount(u"");
    Add(u"张无主", u"13800000000");  // nobody's: neither listed nor found while A is logged in
    hub_->Db().UserDb().SetAccount(u"A");
    EXPECT_EQ(Names(Book().SearchContactBook(GetParam().key)), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ContactSearch,
    testing::Values(SearchCase{"number", u"138", {u"Tom", u"张三"}}, SearchCase{"initials", u"zs", {u"张三"}},
                    SearchCase{"initials_upper", u"ZS", {u"张三"}}, SearchCase{"name", u"李", {u"李四"}},
                    SearchCase{"latin_any_case", u"tOM", {u"Tom"}}, SearchCase{"nothing", u"王", {}},
                    SearchCase{"percent_is_literal", u"%", {u"50% off"}},
                    SearchCase{"underscore_is_literal", u"_", {u"under_score"}},
                    SearchCase{"backslash", u"\\", {u"back\\slash"}},
                    SearchCase{"empty_key_is_the_whole_book",
                               u"",
                               {u"50% off", u"back\\slash", u"李四", u"Tom", u"under_score", u"张三"}}),
    [](const testing::TestParamInfo<SearchCase>& p) { return std::string(p.param.what); });

// ---- saving ------------------------------------------------------------------------------------

TEST_F(ContactBook, SaveWithoutNameOrNumberIsRefusedAndStoresNothing) {
    for (const ContactFields& fields : {ContactFields{u"", u"13800138000"}, ContactFields{u"张三", u""}}) {
        Book().OpenNewContact(u"");
        EXPECT_FALSE(Window().Save(fields));
        EXPECT_EQ(shell_.notices().back(), u"请填写联系人姓名和手机号再保存");
        EXPECT_TRUE(View().Editing()) << "the edit panel stays";
        Window().Close();
        loop_.runPending();
    }
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
}

TEST_F(ContactBook, SavingAnExistingNumberAddsNothingAndShowsTheContact) {
    ASSERT_TRUE(SaveNew({u"张三", u"+86 138-0013-8000", u"zs@example.com"}));
    EXPECT_EQ(Scalar("select phone || '|' || nameindex || '|' || guisudi from table_contact"),
              "13800138000|ZS|移动|北京");
    const struct {
        std::u16string phone;
        int rows;
    } cases[] = {{u"13800138000", 1},
                 {u"+8613800138000", 1},
                 {u"138 0013 8000", 1},
                 {u"+86-138-0013-8000", 1},
                 // Only "+86", blanks and "-" go: the 0086 form is a number of its own.
                 {u"0086 13800138000", 2}};
    for (const auto& c : cases) {
        Book().OpenNewContact(u"");
        EXPECT_TRUE(Window().Save({u"李四", c.phone})) << U8(c.phone);
        EXPECT_FALSE(View().Editing());
        if (c.rows == 1) {
            EXPECT_EQ(View().Details().name, u"张三") << "the view shows the contact the book holds";
            EXPECT_EQ(View().Details().email, u"zs@example.com");
        }
        EXPECT_EQ(Scalar("select count(*) from table_contact"), std::to_string(c.rows)) << U8(c.phone);
        Window().Close();
        loop_.runPending();
    }
    EXPECT_EQ(Scalar("select phone from table_contact where name='李四'"), "008613800138000");
}

TEST_F(ContactBook, EditKeepsTheIdAndTheLocationFollowsTheNumber) {
    ASSERT_TRUE(SaveNew({u"张三", u"13800138000", u"", u"旧公司"}));
    const std::string id = Scalar("select id from table_contact");
    Book().OpenContact(hub_->Db().Contacts().ByNumber(u"13800138000"));
    EXPECT_EQ(View().Title(), u"联系人详情");
    Window().Edit();
    ASSERT_TRUE(View().Editing());
    EXPECT_EQ(View().Fields().company, u"旧公司");
    const int before = Reloads();
    ASSERT_TRUE(Window().Save({u"王小明", u"02161234567", u"", u"新公司", u"上海"}));
    EXPECT_EQ(Reloads(), before + 4) << "contacts, call log, SMS and notes reload";
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "1");
    EXPECT_EQ(Scalar("select id from table_contact"), id);
    EXPECT_EQ(Scalar("select name || '|' || nameindex || '|' || company || '|' || home || '|' || guisudi "
                     "from table_contact"),
              "王小明|WXM|新公司|上海|" + U8(hub_->Db().Location().Describe(u"02161234567")));
    EXPECT_FALSE(View().Editing());
    EXPECT_EQ(View().Details().phone,
              u"02161234567 (" + hub_->Db().Location().Describe(u"02161234567") + u")");
    // Cancel shows the view again and saves nothing.
    Window().Edit();
    Window().Cancel();
    EXPECT_FALSE(View().Editing());
    EXPECT_EQ(Scalar("select name from table_contact"), "王小明");
}

// The window shows no field for `other` (a vCard's NOTE, a call list's remark, the cloud's
// remark): editing what it shows must not lose it. A new contact still starts without one.
TEST_F(ContactBook, EditKeepsTheRemarkTheWindowDoesNotShow) {
    CTvkDataContact imported = Contact(u"张三", u"13800138000");
    imported.other = u"NOTE from the phone: 老客户";
    ASSERT_TRUE(hub_->Db().Contacts().Add(imported));
    Book().OpenContact(hub_->Db().Contacts().ByNumber(u"13800138000"));
    Window().Edit();
    ASSERT_TRUE(Window().Save({u"张三", u"13800138000", u"zs@example.com", u"新公司", u""}));
    EXPECT_EQ(Scalar("select company || '|' || other from table_contact"),
              "新公司|NOTE from the phone: 老客户");
    Window().Close();
    loop_.runPending();
    ASSERT_TRUE(SaveNew({u"李四", u"13900139000", u"", u"", u""}));
    EXPECT_EQ(Scalar("select other from table_contact where name='李四'"), "");
}

TEST_F(ContactBook, DetailsShowTheNotesAndCallsOfTheNumber) {
    Add(u"张三", u"13800138000");
    for (const char16_t* phone : {u"13800138000", u"13800138000", u"13900139000"}) {
        CTvkDataCallLog call;
        call.phone = phone;
        call.type = kCallFixedIn;
        ASSERT_TRUE(hub_->Db().CallLog().Add(call));
    }
    CTvkDataNote note;
    note.phone = u"13800138000";
    note.content = u"回电";
    ASSERT_TRUE(hub_->Db().Notes().Add(note));
    Book().OpenContact(hub_->Db().Contacts().ByNumber(u"13800138000"));
    EXPECT_EQ(View().Details().phone, u"13800138000 (移动|北京)");
    EXPECT_EQ(View().Details().calls.size(), 2u);
    ASSERT_EQ(View().Details().notes.size(), 1u);
    EXPECT_EQ(View().Details().notes[0].content, u"回电");
}

// Texts a statement or a label could misread are stored and shown as typed.
TEST_F(ContactBook, HostileAndLongTextsAreStoredAndShownVerbatim) {
    const std::u16string texts[] = {u"O'Brien \"Bob\"", u"100% _x_ %%", u"C:\\path\\n\\0",
                                    u"<b>粗体</b> &amp;", std::u16string(10000, u'长')};
    int phone = 0;
    for (const std::u16string& text : texts) {
        const std::u16string number = u"1390000000" + ToU16(phone++);
        ASSERT_TRUE(SaveNew({text, number, text, text, text}));
        const CTvkDataContact stored = hub_->Db().Contacts().ByNumber(number);
        EXPECT_EQ(stored.name, text);
        EXPECT_EQ(stored.home, text);
        Book().OpenContact(stored);
        EXPECT_EQ(View().Details().name, text);
        EXPECT_EQ(View().Details().company, text);
        Window().Close();
        loop_.runPending();
        const auto found = Book().SearchContactBook(text.substr(0, 6));
        ASSERT_EQ(found.size(), 1u) << U8(text.substr(0, 6));
        EXPECT_EQ(found[0].email, text);
    }
}

// ---- deleting ----------------------------------------------------------------------------------

TEST_F(ContactBook, DeleteAsksFirstAndTouchesOnlyTheAccountsRows) {
    hub_->Db().UserDb().SetAccount(u"");
    Add(u"无主", u"100");
    hub_->Db().UserDb().SetAccount(u"B");
    Add(u"别人", u"200");
    hub_->Db().UserDb().SetAccount(u"A");
    Add(u"张三", u"300");
    Add(u"李四", u"400");
    const CTvkDataContact zs = hub_->Db().Contacts().ByNumber(u"300");

    Book().AskDeleteContact(zs);  // the user says no
    EXPECT_EQ(shell_.questions().back(), u"删除联系人: 您确定删除联系人《张三》吗？");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "4");

    shell_.setConfirmationAnswer(true);
    const int before = shell_.reloads(Page::kContacts);
    const size_t notices = shell_.notices().size();
    Book().AskDeleteContact(zs);
    EXPECT_EQ(Scalar("select group_concat(name) from table_contact order by id"), "无主,别人,李四");
    EXPECT_EQ(shell_.reloads(Page::kContacts), before + 1);

    Book().AskClearContacts();
    EXPECT_EQ(shell_.questions().back(), u"删除联系人: 您确定清空本地联系人吗？");
    EXPECT_EQ(Scalar("select group_concat(name) from table_contact order by id"), "无主,别人");
    EXPECT_TRUE(Book().LoadContacts().empty());   // nobody's 无主 is not the account's to show
    EXPECT_EQ(shell_.notices().size(), notices);  // deletes that worked say nothing
}

TEST_F(ContactBook, DeleteFailuresSayWhatFailed) {
    Add(u"张三", u"300");
    const CTvkDataContact zs = hub_->Db().Contacts().ByNumber(u"300");
    // A trigger refuses every delete: both fail, say so and reload nothing.
    ASSERT_EQ(
        Scalar("create trigger keep before delete on table_contact begin select raise(abort, 'kept'); end"),
        "");
    const int before = shell_.reloads(Page::kContacts);
    EXPECT_FALSE(Book().DeleteContact(zs.id));
    EXPECT_EQ(shell_.notices().back(), u"删除联系人失败");
    EXPECT_FALSE(Book().ClearContacts());
    EXPECT_EQ(shell_.notices().back(), u"清空联系人出错");
    EXPECT_EQ(shell_.reloads(Page::kContacts), before);
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "1");
}

// ---- the contact window ------------------------------------------------------------------------

TEST_F(ContactBook, OnlyOneContactWindowAtATime) {
    Add(u"张三", u"300");
    Add(u"李四", u"400");
    Book().OpenContact(hub_->Db().Contacts().ByNumber(u"300"));
    Book().OpenContact(hub_->Db().Contacts().ByNumber(u"400"));
    Book().OpenNewContact(u"500");
    EXPECT_EQ(View().Details().name, u"张三");
    EXPECT_FALSE(View().Editing());
    Window().Close();
    EXPECT_EQ(Book().Window(), nullptr);
    loop_.runPending();
    Book().OpenContact(hub_->Db().Contacts().ByNumber(u"400"));
    EXPECT_EQ(View().Details().name, u"李四");
}

TEST_F(ContactBook, NumbersOpenTheirContactOrAnAddWindow) {
    Add(u"张三", u"13800138000");
    Book().OpenContactOfNumber(u"13900139000");
    EXPECT_EQ(View().Title(), u"添加联系人");
    EXPECT_TRUE(View().Editing());
    EXPECT_EQ(View().Fields().phone, u"13900139000");
    EXPECT_EQ(View().Fields().name, u"");
    Window().Close();
    loop_.runPending();
    Book().OpenContactOfNumber(u"13800138000");
    EXPECT_EQ(View().Title(), u"联系人详情");
    EXPECT_EQ(View().Details().name, u"张三");
}

TEST_F(ContactBook, AddingAContactFromACallShowsItsNameInTheCallLog) {
    auto box = Plug(u"box");
    hub_->OnIncomingCall(box, u"13900139000", false, true);
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    hub_->CallWindows()[0]->OnClick("btnHead");
    ASSERT_EQ(View().Title(), u"添加联系人");
    EXPECT_EQ(View().Fields().phone, u"13900139000");
    const int before = shell_.reloads(Page::kCallLog);
    ASSERT_TRUE(Window().Save({u"王五", View().Fields().phone}));
    EXPECT_EQ(View().Title(), u"联系人详情");
    EXPECT_EQ(shell_.reloads(Page::kCallLog), before + 1);

    const auto log = Book().WithContactNames(hub_->Db().CallLog().List());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, u"王五");
    EXPECT_EQ(hub_->Db().CallLog().List()[0].name, u"") << "the stored row is not rewritten";

    // The outgoing window's head opens the same contact (the window is open: nothing more).
    Window().Close();
    loop_.runPending();
    hub_->CallWindows()[0]->OnClick("btnHead");
    EXPECT_EQ(View().Title(), u"联系人详情");
    EXPECT_EQ(View().Details().name, u"王五");
}

// ---- odd input ---------------------------------------------------------------------------------

TEST_F(ContactBook, OddNamesAreListedAndSearchable) {
    Add(u"\U0001F600笑脸", u"100");
    Add(u"\U0001F601哭", u"101");
    Add(u"  ", u"102");
    Add(u"行1\n行2\t制表", u"103");
    const auto book = Book().LoadContacts();
    ASSERT_EQ(book.size(), 4u);
    std::vector<std::u16string> headers;
    for (const ContactListElement& e : ContactListElements(book)) {
        if (e.IsHeader())
            headers.push_back(HeaderLabel(e.letter));
    }
    // The blank name's group, 行 (X), and both emoji under one high surrogate: the blank and the
    // surrogate show "#", never a lone half of a character.
    EXPECT_EQ(headers, (std::vector<std::u16string>{u"#", u"X", u"#"}));
    EXPECT_EQ(OneLine(u"行1\n行2\t制表"), u"行1 行2 制表");
    EXPECT_EQ(Names(Book().SearchContactBook(u"\U0001F601")), std::vector<std::u16string>{u"\U0001F601哭"});
    EXPECT_EQ(Names(Book().SearchContactBook(u"行2")), std::vector<std::u16string>{u"行1\n行2\t制表"});
    EXPECT_EQ(Names(Book().SearchContactBook(u" ")), std::vector<std::u16string>{u"  "});
}

TEST_F(ContactBook, AnUnreadableBookIsEmptyWithOneLogLine) {
    Add(u"张三", u"300");
    ASSERT_EQ(Scalar("drop table table_contact"), "");
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    spdlog::default_logger()->sinks().push_back(sink);
    const auto book = Book().LoadContacts();
    const auto found = Book().SearchContactBook(u"张");
    spdlog::default_logger()->sinks().pop_back();
    EXPECT_TRUE(book.empty());
    EXPECT_TRUE(found.empty());
    const std::string lines = out.str();
    // Per read: the failed statement's line and one saying what was being read, not one per row.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;
    EXPECT_NE(lines.find("Cannot read the contacts"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Cannot search the contacts"), std::string::npos) << lines;

    // The same on the page's reading worker: an empty list, shown.
    for (const std::u16string key : {u"", u"张"}) {
        std::optional<std::vector<CTvkDataContact>> shown;
        Book().ListContactBook(key, [&](std::vector<CTvkDataContact> sorted, bool complete) {
            if (complete)
                shown = std::move(sorted);
        });
        ASSERT_TRUE(Until([&] { return shown.has_value(); }));
        EXPECT_TRUE(shown->empty());
    }
}

// ---- batch adds --------------------------------------------------------------------------------

TEST_F(ContactBook, BatchAddStoresEachNewNumberOnceAndReloadsThePage) {
    const int reloadsBefore = shell_.reloads(Page::kContacts);
    const auto added =
        hub_->AddContactsBatch({Contact(u"张三", u"13800138000"), Contact(u"李四", u"+8613900139000"),
                                Contact(u"张三again", u"+86 138-0013-8000")});
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, 2u);
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloadsBefore + 1);
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
    EXPECT_EQ(Scalar("select nameindex from table_contact where phone='13800138000'"), "ZS");
    EXPECT_EQ(Scalar("select name from table_contact where phone='13900139000'"), "李四");
    // Each with its location, as a contact saved on its own.
    EXPECT_EQ(Scalar("select guisudi from table_contact where phone='13900139000'"),
              U8(hub_->Db().Location().Describe(u"13900139000")));
    EXPECT_NE(Scalar("select guisudi from table_contact where phone='13900139000'"), "");
}

TEST_F(ContactBook, EmptyBatchStillSucceeds) {
    const auto added = hub_->AddContactsBatch({});
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, 0u);
}

TEST_F(ContactBook, BatchThatCannotStartItsTransactionAddsNothing) {
    // A transaction already open on the hub's own connection makes "begin transaction" fail.
    ASSERT_TRUE(hub_->Db().UserDb().InTransaction(
        [&] { EXPECT_FALSE(hub_->AddContactsBatch({Contact(u"王五", u"13700137000")})); }));
    EXPECT_EQ(shell_.notices().back(), u"批量添加联系人失败");
    EXPECT_EQ(Scalar("select count(*) from table_contact where phone='13700137000'"), "0");
}

}  // namespace
}  // namespace tvk
