// Values are bound by the names the statements give them: a name a statement does not have is a
// mistake that fails the statement, never a value silently left NULL.
#include "data/statement.h"

#include <gtest/gtest.h>

#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

TEST_F(DbTest, AMisspeltParameterFailsTheStatementAndWritesNothing) {
    Statement s = db_.UserDb().Prepare("insert into table_template(title, content) values(:title, :content)");
    s.Bind(":title", u"t").Bind(":contents", u"c");
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(s.error(), "no parameter :contents");
    EXPECT_EQ(Scalar("select count(*) from table_template where title='t'"), "0");
}

TEST_F(DbTest, ANameUsedTwiceTakesItsValueInBothPlacesAndTheAccountIsBoundWhereNamed) {
    db_.UserDb().SetAccount(u"A");
    Statement s =
        db_.UserDb().Prepare("insert into table_note(user, name, phone) values(:account, :phone, :phone)");
    s.Bind(":phone", u"100");
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(Scalar("select user || '|' || name || '|' || phone from table_note"), "A|100|100");
    // A statement without the account runs as well.
    EXPECT_TRUE(db_.UserDb().Prepare("delete from table_note").Run());
    EXPECT_EQ(Scalar("select count(*) from table_note"), "0");
}

}  // namespace
}  // namespace tvk
