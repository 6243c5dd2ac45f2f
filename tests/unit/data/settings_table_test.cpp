/*
 * Checks that the template database carries one settings row with id 1 and its defaults, and that
 * Save followed by Read round-trips text and integer fields. With the row deleted, Read still
 * returns a record, and its fields read as empty strings and zeros.
 */
#include "data/settings_table.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

TEST_F(DbTest, SettingsRowRoundTripsAndTheTemplateCarriesTheDefaults) {
    const CTvkDataSet defaults = db_.Settings().Read();
    EXPECT_EQ(defaults.id, 1);
    EXPECT_EQ(defaults.shortcut, 1);
    EXPECT_EQ(defaults.remind_switch, 1);
    EXPECT_EQ(defaults.rec_contrl, 1);
    EXPECT_EQ(defaults.rec_auto, 0);
    // Starts from a default record, so every field the template set to 1 is saved over; shortcut
    // is set to 0 to show it.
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
    // Zero here, where the template gave 1, shows the values come from the missing row.
    EXPECT_EQ(set.shortcut, 0);
    EXPECT_EQ(set.remind_switch, 0);
    EXPECT_EQ(set.rec_contrl, 0);
    EXPECT_EQ(set.fcode, u"");
}

}  // namespace
}  // namespace tvk
