/*
 * Checks that the templates table saves a new template, updates an edited one and deletes by id.
 * Counts are taken relative to the rows the fixture's database already holds, so seeded templates
 * do not break the test.
 */
#include "data/templates_table.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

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

}  // namespace
}  // namespace tvk
