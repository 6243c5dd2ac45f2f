// The account scope: which owners' rows each query sees, with one row each of the account "A",
// of another account "B" and of no account. This table is the rule of account_scope.h as the
// tables apply it; a change of who sees what changes both.
#include "data/account_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/account_records.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

TEST(AccountScope, ConditionsAndRowTests) {
    EXPECT_EQ(Where(RowScope::kAccountOnly), "where user=:account");
    EXPECT_EQ(Where(RowScope::kEveryAccount, "id=:id"), "where id=:id");
    EXPECT_EQ(Where(RowScope::kEveryAccount), "");
    const struct {
        RowScope rule;
        bool own, unowned, other;
    } cases[] = {{RowScope::kAccountOnly, true, false, false}, {RowScope::kEveryAccount, true, true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(InScope(c.rule, u"A", u"A"), c.own);
        EXPECT_EQ(InScope(c.rule, u"", u"A"), c.unowned);
        EXPECT_EQ(InScope(c.rule, u"B", u"A"), c.other);
    }
}

// Each row's name is its owner ("-" for none); every row has the number "1".
TEST_F(DbTest, EachQuerySeesTheRowsOfItsScope) {
    for (const std::u16string owner : {u"A", u"B", u""}) {
        db_.UserDb().SetAccount(owner);
        const std::u16string name = owner.empty() ? u"-" : owner;
        CTvkDataContact contact = Contact(name, u"1");
        ASSERT_TRUE(db_.Contacts().Add(contact));
        CTvkDataCallLog call = Call(u"1", kCallFixedIn);
        call.name = name;
        ASSERT_TRUE(db_.CallLog().Add(call));
        CTvkDataSMS sms;
        sms.name = name;
        sms.phone = u"1";
        ASSERT_TRUE(db_.Sms().Save(sms));
        CTvkDataNote note;
        note.name = name;
        note.phone = u"1";
        note.notetime = u"2000000000";
        ASSERT_TRUE(db_.Notes().Add(note));
    }
    db_.UserDb().SetAccount(u"A");
    auto names = [](const auto& rows) {
        std::string out;
        for (const auto& r : rows)
            out += (out.empty() ? "" : ",") + U8(r.name);
        return out;
    };
    auto one = [&](const auto& row) { return row.id > 0 ? U8(row.name) : std::string(); };
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        {"contact list", [&] { return names(db_.Contacts().List()); }},
        {"first screen of contacts", [&] { return names(db_.Contacts().FirstByNameIndex(10)); }},
        {"contact search", [&] { return names(db_.Contacts().Search(u"1")); }},
        {"own contacts", [&] { return names(db_.Contacts().ListOwn()); }},
        {"own contacts after an id", [&] { return names(db_.Contacts().ListOwnAfter(0, 10).value()); }},
        {"named contacts", [&] { return U8(db_.Contacts().NamedOfAccount().at(0).name); }},
        {"contact by number", [&] { return one(db_.Contacts().ByNumber(u"1")); }},
        {"call-log list", [&] { return names(db_.CallLog().List()); }},
        {"calls by number", [&] { return names(db_.CallLog().ByNumber(u"1")); }},
        {"calls by dates", [&] { return names(db_.CallLog().ByDates(u"2024", u"2025")); }},
        {"call by id", [&] { return one(db_.CallLog().ById(2)); }},
        {"latest call of the account", [&] { return one(db_.CallLog().LatestOfAccount()); }},
        {"SMS list", [&] { return names(db_.Sms().List()); }},
        {"SMS conversation", [&] { return names(db_.Sms().Conversation(u"1")); }},
        {"latest SMS with a number", [&] { return one(db_.Sms().LatestWithNumber(u"1")); }},
        {"note list", [&] { return names(db_.Notes().List().notes); }},
        {"notes by number", [&] { return names(db_.Notes().ByNumber(u"1").notes); }},
        {"note by id", [&] { return one(db_.Notes().ById(2)) + one(db_.Notes().ById(1)); }},
    };
    // Every list and look-up a person sees shows the account's rows only; the call windows'
    // look-up by id reaches any row.
    const char* expected[] = {"A", "A", "A", "A", "A", "A", "A", "A", "A",
                              "A", "B", "A", "A", "A", "A", "A", "A", "A"};
    static_assert(std::size(expected) == std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].second(), expected[i]) << cases[i].first;
    EXPECT_EQ(db_.Contacts().CountOwn(), 1);
    EXPECT_EQ(db_.CallLog().HighestId(u"1"), 3);
    EXPECT_EQ(db_.Notes().ReminderTimes().size(), 1u);
    EXPECT_EQ(db_.Notes().Owner(3), std::optional<std::u16string>(u""));
    EXPECT_EQ(db_.Notes().Owner(9), std::nullopt);

    // The rows of nobody, given to an account: each kind at once.
    AccountRecords records(db_.UserDb());
    EXPECT_TRUE(records.AnyUnowned());
    ASSERT_TRUE(records.GiveUnownedTo(u"A"));
    EXPECT_FALSE(records.AnyUnowned());
    EXPECT_EQ(names(db_.Contacts().List()), "A,-");
    EXPECT_EQ(names(db_.CallLog().List()), "-,A");
    EXPECT_EQ(names(db_.Sms().List()), "-,A");
    EXPECT_EQ(names(db_.Notes().List().notes), "-,A");
}

}  // namespace
}  // namespace tvk
