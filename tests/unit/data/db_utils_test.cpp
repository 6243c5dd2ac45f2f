/*
 * Checks that texts full of quotes, SQL fragments, LIKE wildcards, backslashes and a surrogate
 * pair go into and come back from contacts, call log, SMS, templates, notes, users and settings
 * unchanged, with each text also set as the account. It also checks that opening a missing user
 * database fails, creates no file, and leaves every later operation returning a failure or an
 * empty result.
 */
#include "data/db_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

// Texts that would end or change a statement if they were pasted into SQL.
const std::u16string kHostile[] = {
    u"O'Brien", u"x'); drop table table_log; --", u"\"double\" 'single'", u"张三 \U0001F600", u"%_%",
    u"a\\b"};

TEST_F(DbTest, EveryWriteStoresHostileTextsVerbatim) {
    for (const auto& text : kHostile) {
        db_.UserDb().SetAccount(text);
        // The number comes from the UTF-16 length, so "%_%" and "a\\b" both give 1393, and the
        // look-up below finds the right row only through the account set above.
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
        // SetRecording files only into a row of the current account; the account was set to the
        // same text, so the hostile owner value must match here.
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
    // Six texts added one call each, so a count of six also shows the drop-table text never ran as
    // SQL.
    EXPECT_EQ(Scalar("select count(*) from table_log"), "6");  // the table is still there
}

// Both paths are absent, so Open must fail rather than create either file.
TEST(DbOpen, MissingUserDatabaseIsNotCreated) {
    test::TempDir dir;
    DBUtils db;
    EXPECT_FALSE(db.Open(U16(dir.file("none.db")), U16(dir.file("none2.db"))));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none2.db")));
    // Every operation on a closed database fails quietly.
    EXPECT_FALSE(db.CallLog().Add(CTvkDataCallLog{}));
    EXPECT_TRUE(db.CallLog().List().empty());
    // A closed database gives the same text as a number the location table does not know, and an
    // empty area code.
    EXPECT_EQ(db.Location().Describe(u"13800138000"), u"未知号码");
    EXPECT_EQ(db.Location().AreaCode(u"13800138000"), u"");
}

}  // namespace
}  // namespace tvk
