#include "data/db_utils.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/text.h"
#include "support/sql.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

class DbTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(test::TemplateDbPath().empty()) << "run through ctest";
        path_ = test::CopyTemplate(dir_);
        ASSERT_TRUE(db_.UserDb().Open(U16(path_)));
        db_.UserDb().RunUpgrades();
    }
    // Runs SQL on a second connection (what another program would see in the file).
    std::string Scalar(const std::string& sql) { return test::QueryScalar(path_, sql); }
    CTvkDataContact Contact(std::u16string name, std::u16string phone) {
        CTvkDataContact c;
        c.name = std::move(name);
        c.phone = std::move(phone);
        return c;
    }
    CTvkDataCallLog Call(std::u16string phone, int type, std::u16string time = u"2024/01/02 03:04:05") {
        CTvkDataCallLog c;
        c.phone = std::move(phone);
        c.type = type;
        c.logtime = std::move(time);
        return c;
    }

    test::TempDir dir_;
    std::string path_;
    DBUtils db_;
};

// Texts that would end or change a statement if they were pasted into SQL.
const std::u16string kHostile[] = {
    u"O'Brien", u"x'); drop table table_log; --", u"\"double\" 'single'", u"张三 \U0001F600", u"%_%",
    u"a\\b"};

TEST_F(DbTest, EveryWriteStoresHostileTextsVerbatim) {
    for (const auto& text : kHostile) {
        db_.UserDb().SetAccount(text);
        CTvkDataContact c = Contact(text, u"139" + ToU16(static_cast<int>(text.size())));
        c.email = c.company = c.home = c.other = c.head = c.guisudi = text;
        ASSERT_TRUE(db_.Contacts().Add(c));
        const auto stored = db_.Contacts().ByNumber(c.phone);
        EXPECT_EQ(stored.name, text);
        EXPECT_EQ(stored.email, text);
        EXPECT_EQ(stored.other, text);

        CTvkDataCallLog call = Call(text, kCallFixedIn);
        call.name = call.guisudi = call.head = text;
        ASSERT_TRUE(db_.CallLog().Add(call));
        auto log = db_.CallLog().ByNumber(text);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].name, text);
        log[0].recordid = text;
        ASSERT_TRUE(db_.CallLog().SetRecording(log[0]));
        EXPECT_EQ(db_.CallLog().ById(log[0].id).recordid, text);

        CTvkDataSMS sms;
        sms.phone = sms.content = sms.name = text;
        ASSERT_TRUE(db_.Sms().Save(sms));
        EXPECT_EQ(db_.Sms().LatestWithNumber(text).content, text);

        CTvkDataTempSMS temp;
        temp.title = temp.content = text;
        ASSERT_TRUE(db_.Templates().Save(temp));
        EXPECT_EQ(db_.Templates().List().front().content, text);

        CTvkDataNote note;
        note.phone = note.content = text;
        note.logid = log[0].id;
        ASSERT_TRUE(db_.Notes().Add(note));
        EXPECT_EQ(db_.Notes().OfCall(log[0].id).content, text);

        CTvkAccount account;
        account.acount = account.nikename = text;
        ASSERT_TRUE(db_.Users().Save(account));
        EXPECT_EQ(db_.Users().Read(text).nikename, text);

        CTvkDataSet set;
        set.fcode = set.ccode = set.ip_no = set.proxy_ip = set.proxy_port = text;
        ASSERT_TRUE(db_.Settings().Save(set));
        EXPECT_EQ(db_.Settings().Read().proxy_port, text);
    }
    EXPECT_EQ(Scalar("select count(*) from table_log"), "6");  // the table is still there
}

TEST_F(DbTest, AddContactNormalisesTheNumberAndSkipsDuplicatesPerAccount) {
    db_.UserDb().SetAccount(u"A");
    ASSERT_TRUE(db_.Contacts().Add(Contact(u"张三", u"+86 138-0013-8000")));
    EXPECT_EQ(Scalar("select phone || '|' || nameindex || '|' || user from table_contact"),
              "13800138000|ZS|A");
    EXPECT_TRUE(db_.Contacts().Add(Contact(u"别名", u"13800138000")));  // present: success, no row
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "1");
    db_.UserDb().SetAccount(u"B");
    EXPECT_TRUE(db_.Contacts().Add(Contact(u"张三", u"13800138000")));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
    // A contact stored with an empty name does not count as present.
    EXPECT_TRUE(db_.Contacts().Add(Contact(u"", u"555")));
    EXPECT_TRUE(db_.Contacts().Add(Contact(u"", u"555")));
    EXPECT_EQ(Scalar("select count(*) from table_contact where phone='555'"), "2");
}

TEST_F(DbTest, ListAndSearchSeeTheRightOwners) {
    db_.UserDb().SetAccount(u"");
    db_.Contacts().Add(Contact(u"无主", u"100"));
    db_.UserDb().SetAccount(u"A");
    db_.Contacts().Add(Contact(u"李四", u"200"));
    db_.UserDb().SetAccount(u"a");
    db_.Contacts().Add(Contact(u"李五", u"300"));

    db_.UserDb().SetAccount(u"A");
    auto listed = db_.Contacts().List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].indexLetter, u'L');
    EXPECT_EQ(db_.Contacts().ListOwn().size(), 1u);
    auto found = db_.Contacts().Search(u"L");  // initials; case-sensitive owner test drops "a"
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, u"李四");
    EXPECT_EQ(db_.Contacts().Search(u"100").size(), 0u);  // unowned rows are not searched

    db_.UserDb().SetAccount(u"");
    EXPECT_EQ(db_.Contacts().List().size(), 1u);
    EXPECT_EQ(db_.Contacts().Search(u"").size(), 1u);
}

// Text another program stored: characters outside the Basic Multilingual Plane come back as
// their surrogate pairs, and bytes that are not UTF-8 as U+FFFD, never as a failed read.
TEST_F(DbTest, TextsReadBackAsUtf16WhateverAnotherProgramStored) {
    ASSERT_EQ(Scalar("insert into table_contact(user, name, phone) values('', cast(x'41ff42' as text), '1'),"
                     " ('', '\xF0\x9F\x98\x80笑', '2')"),
              "");
    const auto listed = db_.Contacts().List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, u"A\uFFFDB");
    EXPECT_EQ(listed[1].name, u"\U0001F600笑");
    EXPECT_EQ(listed[1].name.size(), 3u);
}

TEST_F(DbTest, UpdateAndDeleteContacts) {
    db_.UserDb().SetAccount(u"A");
    db_.Contacts().Add(Contact(u"张三", u"100"));
    auto c = db_.Contacts().ByNumber(u"100");
    c.name = u"王小明";
    c.phone = u"+86 100";  // written unchanged by an update
    ASSERT_TRUE(db_.Contacts().Update(c));
    EXPECT_EQ(Scalar("select name || '|' || phone || '|' || nameindex from table_contact"),
              "王小明|+86 100|WXM");
    EXPECT_TRUE(db_.Contacts().Delete(c.id));
    db_.Contacts().Add(Contact(u"x", u"1"));
    db_.UserDb().SetAccount(u"B");
    db_.Contacts().Add(Contact(u"y", u"2"));
    EXPECT_TRUE(db_.Contacts().DeleteOwn());
    EXPECT_EQ(Scalar("select group_concat(user) from table_contact"), "A");
}

TEST_F(DbTest, CallLogFlagsCallsThatHaveANoteOfTheAccount) {
    db_.UserDb().SetAccount(u"A");
    for (int i = 0; i < 3; ++i)
        db_.CallLog().Add(Call(u"1380013800" + ToU16(i), kCallFixedOut));
    CTvkDataNote note;
    note.logid = 2;
    db_.Notes().Add(note);
    db_.UserDb().SetAccount(u"B");
    note.logid = 3;
    db_.Notes().Add(note);  // another account's note does not count
    db_.UserDb().SetAccount(u"A");

    auto log = db_.CallLog().List();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].id, 3);  // newest first
    EXPECT_FALSE(log[0].hasNote);
    EXPECT_TRUE(log[1].hasNote);
    EXPECT_FALSE(log[2].hasNote);
    EXPECT_TRUE(db_.CallLog().ById(2).hasNote);
    EXPECT_TRUE(db_.CallLog().ByNumber(u"13800138001")[0].hasNote);
    EXPECT_EQ(db_.CallLog().LatestOfAccount().id, 3);
}

TEST_F(DbTest, CallLogQueriesFilterAsTheirStatementsSay) {
    db_.UserDb().SetAccount(u"A");
    db_.CallLog().Add(Call(u"1", kCallFixedIn, u"2024/03/31 23:59:59"));
    db_.CallLog().Add(Call(u"2", kCallFixedIn, u"2024/04/01 00:00:00"));
    db_.CallLog().Add(Call(u"2", kCallFixedMissed, u"2024/04/01 12:00:00"));
    db_.UserDb().SetAccount(u"B");
    db_.CallLog().Add(Call(u"3", kCallPhoneIn, u"2024/04/01 13:00:00"));
    db_.UserDb().SetAccount(u"");
    db_.CallLog().Add(Call(u"4", kCallPhoneOut, u"2024/04/02 00:00:00"));

    db_.UserDb().SetAccount(u"A");
    EXPECT_EQ(db_.CallLog().List().size(), 4u);  // A's rows and the unowned one
    // By dates ignores the owner; the upper bound day+1 includes the whole day.
    auto day = db_.CallLog().ByDates(u"2024/04/01 00:00:00", u"2024/04/02 00:00:00");
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(day.back().phone, u"2");
    EXPECT_EQ(db_.CallLog().HighestId(u"2"), 3);
    EXPECT_EQ(db_.CallLog().HighestId(u""), 5);
    EXPECT_EQ(db_.CallLog().HighestId(u"none"), 0);
    EXPECT_TRUE(db_.CallLog().Delete(5));
    EXPECT_EQ(db_.CallLog().List().size(), 3u);

    // A recording is filed only into a row of the current account.
    CTvkDataCallLog other = db_.CallLog().ById(4);
    other.recordid = u"x";
    db_.CallLog().SetRecording(other);
    EXPECT_EQ(db_.CallLog().ById(4).recordid, u"");
}

TEST_F(DbTest, EmptyTableGivesZeroHighestIdAndAnEmptyRecord) {
    EXPECT_EQ(db_.CallLog().HighestId(u""), 0);
    const auto missing = db_.CallLog().ById(99);
    EXPECT_EQ(missing.id, 0);
    EXPECT_EQ(missing.phone, u"");
    EXPECT_EQ(db_.Contacts().ByNumber(u"123").phone, u"123");
    EXPECT_EQ(db_.Contacts().ByNumber(u"123").id, 0);
}

// The note lists show each time as local time and give the stored times beside the notes; which
// of them the hub arms, and with what delay, is note_reminders_test.cpp's.
TEST_F(DbTest, NoteListsShowLocalTimeAndGiveTheStoredReminderTimes) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t now = 1700000000;
    db_.UserDb().SetAccount(u"A");
    const std::pair<std::u16string, int> notes[] = {
        {u"", 1}, {ToU16(now - 60), 2}, {ToU16(now + 90), 3}, {ToU16(now + 30LL * 86400) + u"x", 4}};
    for (const auto& [time, logid] : notes) {
        CTvkDataNote n;
        n.notetime = time;
        n.logid = logid;
        n.phone = u"100";
        ASSERT_TRUE(db_.Notes().Add(n));
    }
    const NoteList listed = db_.Notes().List();
    ASSERT_EQ(listed.notes.size(), 4u);
    EXPECT_EQ(listed.notes[3].notetime, u"");                     // no reminder
    EXPECT_EQ(listed.notes[2].notetime, u"2023-11-14 22:12:20");  // past: shown
    EXPECT_EQ(listed.notes[1].notetime, u"2023-11-14 22:14:50");
    // Newest first, as the notes; the note without a time has none, trailing letters are cut.
    const std::vector<NoteReminderTime> stored = {{4, now + 30LL * 86400}, {3, now + 90}, {2, now - 60}};
    EXPECT_EQ(listed.reminders, stored);
    EXPECT_EQ(db_.Notes().ByNumber(u"100").reminders, stored);
    EXPECT_EQ(db_.Notes().ListBefore(4, 2).reminders,
              (std::vector<NoteReminderTime>{{3, now + 90}, {2, now - 60}}));
    // The reminders at start read the account's ids and times alone.
    EXPECT_EQ(db_.Notes().ReminderTimes(),
              (std::vector<NoteReminderTime>{{2, now - 60}, {3, now + 90}, {4, now + 30LL * 86400}}));
    db_.UserDb().SetAccount(u"B");
    EXPECT_TRUE(db_.Notes().ReminderTimes().empty());
    EXPECT_EQ(db_.Notes().ByNumber(u"100").reminders.size(), 3u);   // by number: every account's
    EXPECT_EQ(db_.Notes().ById(listed.notes[1].id).notetime, u"");  // another account's note
    db_.UserDb().SetAccount(u"A");
    EXPECT_EQ(db_.Notes().ById(listed.notes[1].id).notetime, ToU16(now + 90));  // stored form
    unsetenv("TZ");
    tzset();
}

TEST_F(DbTest, NoteUpdateAndDeleteStayWithinTheAccount) {
    db_.UserDb().SetAccount(u"A");
    CTvkDataNote n;
    n.content = u"first";
    db_.Notes().Add(n);
    n = db_.Notes().OfCall(0);
    n.content = u"second";
    ASSERT_TRUE(db_.Notes().Update(n));
    db_.UserDb().SetAccount(u"B");
    n.content = u"third";
    db_.Notes().Update(n);  // not B's note: nothing changes
    EXPECT_EQ(Scalar("select content from table_note"), "second");
    EXPECT_TRUE(db_.Notes().Delete(n.id));
    EXPECT_EQ(Scalar("select count(*) from table_note"), "0");
}

TEST_F(DbTest, SmsReadBackAlwaysDoneAndStatusUpdates) {
    db_.UserDb().SetAccount(u"A");
    CTvkDataSMS sms;
    sms.phone = u"100";
    sms.status = kSmsSending;
    ASSERT_TRUE(db_.Sms().Save(sms));
    EXPECT_EQ(Scalar("select status from table_sms"), "0");
    auto listed = db_.Sms().List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].status, kSmsDone);
    listed[0].status = kSmsFailed;
    ASSERT_TRUE(db_.Sms().Save(listed[0]));
    EXPECT_EQ(Scalar("select status from table_sms"), "1");
    ASSERT_TRUE(db_.Sms().SetStatusByNumber(kSmsDone, u"100"));
    EXPECT_EQ(Scalar("select status from table_sms"), "2");
    EXPECT_TRUE(db_.Sms().Delete(listed[0].id));
    EXPECT_TRUE(db_.Sms().List().empty());
}

TEST_F(DbTest, TemplatesInsertUpdateDelete) {
    const size_t seeded = db_.Templates().List().size();
    CTvkDataTempSMS t;
    t.title = u"t";
    t.content = u"c";
    ASSERT_TRUE(db_.Templates().Save(t));
    auto list = db_.Templates().List();
    ASSERT_EQ(list.size(), seeded + 1);
    list[0].content = u"changed";
    ASSERT_TRUE(db_.Templates().Save(list[0]));
    EXPECT_EQ(db_.Templates().List()[0].content, u"changed");
    EXPECT_TRUE(db_.Templates().Delete(list[0].id));
    EXPECT_EQ(db_.Templates().List().size(), seeded);
}

TEST_F(DbTest, SettingsRowRoundTripsAndTheTemplateCarriesTheDefaults) {
    const CTvkDataSet defaults = db_.Settings().Read();
    EXPECT_EQ(defaults.id, 1);
    EXPECT_EQ(defaults.shortcut, 1);
    EXPECT_EQ(defaults.remind_switch, 1);
    EXPECT_EQ(defaults.rec_contrl, 1);
    EXPECT_EQ(defaults.rec_auto, 0);
    CTvkDataSet set;
    set.fcode = u"9";
    set.ccode = u"010";
    set.ip_switch = 1;
    set.ip_no = u"17951";
    set.shortcut = 0;
    set.proxy_port = u"8080";
    set.rec_auto = 1;
    ASSERT_TRUE(db_.Settings().Save(set));
    const CTvkDataSet back = db_.Settings().Read();
    EXPECT_EQ(back.fcode, u"9");
    EXPECT_EQ(back.ccode, u"010");
    EXPECT_EQ(back.ip_switch, 1);
    EXPECT_EQ(back.ip_no, u"17951");
    EXPECT_EQ(back.shortcut, 0);
    EXPECT_EQ(back.proxy_port, u"8080");
    EXPECT_EQ(back.rec_auto, 1);
}

TEST_F(DbTest, MissingSettingsRowReadsEmptyAndZero) {
    Scalar("delete from table_set");
    const CTvkDataSet set = db_.Settings().Read();
    EXPECT_EQ(set.shortcut, 0);
    EXPECT_EQ(set.remind_switch, 0);
    EXPECT_EQ(set.rec_contrl, 0);
    EXPECT_EQ(set.fcode, u"");
}

TEST_F(DbTest, SavingAnAccountMakesItTheMostRecent) {
    CTvkAccount a, b;
    a.acount = u"A";
    b.acount = u"B";
    ASSERT_TRUE(db_.Users().Save(a));
    ASSERT_TRUE(db_.Users().Save(b));
    EXPECT_EQ(db_.Users().MostRecent().acount, u"B");
    a.nikename = u"again";
    ASSERT_TRUE(db_.Users().Save(a));  // an update, not a second row
    EXPECT_EQ(db_.Users().MostRecent().acount, u"A");
    EXPECT_EQ(db_.Users().MostRecent().lastlogin, 3);
    EXPECT_EQ(db_.Users().All().size(), 2u);
    EXPECT_EQ(db_.Users().Read(u"nobody").acount, u"");
}

TEST_F(DbTest, NullColumnsReadAsEmptyAndZero) {
    Scalar("insert into table_log(id, phone, type) values(50, NULL, NULL)");
    const auto row = db_.CallLog().ById(50);
    EXPECT_EQ(row.phone, u"");
    EXPECT_EQ(row.type, 0);
}

TEST_F(DbTest, BatchOfContactsRunsInOneTransaction) {
    db_.UserDb().SetAccount(u"A");
    EXPECT_TRUE(db_.Contacts().AddAll({}));
    EXPECT_TRUE(db_.Contacts().AddAll({Contact(u"甲", u"1"), Contact(u"乙", u"2"), Contact(u"甲", u"1")}));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
}

// A batch that fails part-way leaves nothing behind.
TEST_F(DbTest, FailedBatchIsRolledBackWhole) {
    db_.UserDb().SetAccount(u"A");
    EXPECT_FALSE(db_.UserDb().RunInTransaction([&] {
        db_.Contacts().Add(Contact(u"甲", u"1"));
        return false;
    }));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_TRUE(db_.UserDb().RunInTransaction([&] { return db_.Contacts().Add(Contact(u"甲", u"1")); }));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "1");
}

// Other programs read the database (its folder is published for them): with write-ahead
// logging their reads never block the program's writes.
TEST_F(DbTest, DatabaseIsOpenedInWriteAheadLogMode) {
    EXPECT_EQ(Scalar("pragma journal_mode"), "wal");
}

// A database made before the status and rmdpsd_local columns existed.
TEST(DbUpgrade, OldDatabaseGainsBothColumnsWithDefaultsOnce) {
    test::TempDir dir;
    const std::string path = dir.file("old.db");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    ASSERT_EQ(sqlite3_exec(
                  raw,
                  "create table table_sms(id integer primary key, user, name, phone, head, smstime, content,"
                  " guisudi);"
                  "insert into table_sms(phone) values('100');"
                  "create table table_user(acount text, password, passwordlocal, nikename, company,"
                  " rmdpsd integer, autologin integer, lastlogin integer);"
                  "insert into table_user(acount, lastlogin) values('A', 1);"
                  // The other tables, as old as the rest: an old database has them all.
                  "create table table_contact(id integer primary key, user, cid, name, phone, head, email,"
                  " company, home, other, updatetime, guisudi, nameindex);"
                  "create table table_log(id integer primary key, user, name, phone, head, logtime,"
                  " type integer, guisudi, recordid);"
                  "create table table_note(id integer primary key, user, name, phone, head, notetime,"
                  " content, logid integer);"
                  "create table table_template(id integer primary key, title, content);"
                  "create table table_set(id integer primary key, remark, fcode, ccode, ip_switch integer,"
                  " ip_no, shortcut integer, remind_switch integer, proxy_ip, proxy_port,"
                  " rec_contrl integer, rec_auto integer);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    auto schema = [&] {
        sqlite3* r = nullptr;
        sqlite3_open(path.c_str(), &r);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(r, "select group_concat(sql, ';') from sqlite_master", -1, &st, nullptr);
        sqlite3_step(st);
        std::string s = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(r);
        return s;
    };
    for (int run = 0; run < 2; ++run) {
        DBUtils db;
        ASSERT_TRUE(db.UserDb().Open(U16(path)));
        db.UserDb().RunUpgrades();
    }
    const std::string after = schema();
    EXPECT_NE(after.find("status integer default 2"), std::string::npos) << after;
    EXPECT_NE(after.find("rmdpsd_local integer default 0"), std::string::npos) << after;
    // The second start added nothing more.
    EXPECT_EQ(after.find("status integer default 2"), after.rfind("status integer default 2"));

    DBUtils db;
    ASSERT_TRUE(db.UserDb().Open(U16(path)));
    EXPECT_EQ(db.Users().Read(u"A").rmdpsd_local, 0);
    sqlite3_open(path.c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "select status from table_sms", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST(DbOpen, MissingUserDatabaseIsNotCreated) {
    test::TempDir dir;
    DBUtils db;
    EXPECT_FALSE(db.Open(U16(dir.file("none.db")), U16(dir.file("none2.db"))));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none2.db")));
    // Every operation on a closed database fails quietly.
    EXPECT_FALSE(db.CallLog().Add(CTvkDataCallLog{}));
    EXPECT_TRUE(db.CallLog().List().empty());
    EXPECT_EQ(db.Location().Describe(u"13800138000"), u"未知号码");
    EXPECT_EQ(db.Location().AreaCode(u"13800138000"), u"");
}

}  // namespace
}  // namespace tvk
