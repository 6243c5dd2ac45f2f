#include "data/contacts_table.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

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
    auto listed = db_.Contacts().List();  // the account's own, as every query of the book
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].indexLetter, u'L');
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

TEST_F(DbTest, BatchOfContactsRunsInOneTransaction) {
    db_.UserDb().SetAccount(u"A");
    EXPECT_TRUE(db_.Contacts().AddAll({}));
    EXPECT_TRUE(db_.Contacts().AddAll({Contact(u"甲", u"1"), Contact(u"乙", u"2"), Contact(u"甲", u"1")}));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
}

// A downloaded book adds what the account's book does not hold as the same contact (name and
// number, empty fields equal, repeats counted), other accounts' books aside.
TEST_F(DbTest, AddMissingAddsWhatTheBookDoesNotHoldAsTheSameContact) {
    db_.UserDb().SetAccount(u"B");
    ASSERT_TRUE(db_.Contacts().Add(Contact(u"甲", u"1")));
    db_.UserDb().SetAccount(u"A");
    ASSERT_TRUE(db_.Contacts().Add(Contact(u"甲", u"1")));
    const std::vector<CTvkDataContact> download = {Contact(u"甲", u"1"), Contact(u"甲", u"1"),
                                                   Contact(u"乙", u""),  Contact(u"丙", u""),
                                                   Contact(u"", u"2"),   Contact(u"丁", u"2")};
    EXPECT_EQ(db_.Contacts().AddMissing(download), std::optional<size_t>(5));
    EXPECT_EQ(db_.Contacts().AddMissing(download), std::optional<size_t>(0));
    EXPECT_EQ(Scalar("select count(*) from table_contact where user='A'"), "6");
    EXPECT_EQ(Scalar("select count(*) from table_contact where user='B'"), "1");
    // One contact refused: nothing of the download stays.
    Scalar(
        "create trigger refuse before insert on table_contact when new.name='坏' "
        "begin select raise(abort, 'refused'); end");
    EXPECT_EQ(db_.Contacts().AddMissing({Contact(u"戊", u"3"), Contact(u"坏", u"4")}), std::nullopt);
    EXPECT_EQ(Scalar("select count(*) from table_contact where user='A'"), "6");
}

// An import's adds and updates go in one transaction: a number already in the book is added when
// the caller says so, name indexes are computed, and one refusal leaves the book as it was.
TEST_F(DbTest, ImportAddsAndUpdatesInOneTransaction) {
    db_.UserDb().SetAccount(u"A");
    ASSERT_TRUE(db_.Contacts().Add(Contact(u"甲", u"13800138000")));
    const int id = std::stoi(Scalar("select id from table_contact"));
    CTvkDataContact renamed = Contact(u"张三", u"13800138000");
    renamed.id = id;
    renamed.company = u"公司";
    EXPECT_TRUE(db_.Contacts().Import({Contact(u"乙", u"13800138000"), Contact(u"王小明", u"2")}, {renamed}));
    EXPECT_EQ(Scalar("select group_concat(name || ':' || phone || ':' || nameindex || ':' || user, ' ') from "
                     "(select * from table_contact order by id)"),
              "张三:13800138000:ZS:A 乙:13800138000:Y:A 王小明:2:WXM:A");
    Scalar(
        "create trigger refuse before insert on table_contact when new.name='坏' "
        "begin select raise(abort, 'refused'); end");
    renamed.name = u"李四";
    EXPECT_FALSE(db_.Contacts().Import({Contact(u"戊", u"3"), Contact(u"坏", u"4")}, {renamed}));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "3");
    EXPECT_EQ(Scalar("select name from table_contact where id=" + std::to_string(id)), "张三");
}

}  // namespace
}  // namespace tvk
