#include "data/users_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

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

// Another program may hold the database while the program starts, so the upgrade that adds the
// local remember flag has not run: the accounts still read (the lock screen depends on them),
// with the flag 0.
TEST(UsersTableBeforeTheUpgrade, AccountsStillReadWithTheFlagZero) {
    test::TempDir dir;
    const std::string path = dir.file("old.db");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    ASSERT_EQ(
        sqlite3_exec(raw,
                     (std::string(test::kSchemaBeforeUpgrades) +
                      "insert into table_user(acount, nikename, rmdpsd, lastlogin) values('A', 'a', 1, 1),"
                      " ('B', 'b', 0, 2);")
                         .c_str(),
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    DBUtils db;
    ASSERT_TRUE(db.UserDb().Open(U16(path)));
    const std::vector<CTvkAccount> all = db.Users().All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].nikename, u"a");
    EXPECT_EQ(all[0].rmdpsd, 1);
    EXPECT_EQ(all[0].rmdpsd_local, 0);
    EXPECT_EQ(db.Users().MostRecent().acount, u"B");
    EXPECT_EQ(db.Users().Read(u"A").lastlogin, 1);
}

}  // namespace
}  // namespace tvk
