/*
 * Checks that SMS status is stored as saved but List reports every message as done. The stored
 * codes are 0 for sending, 1 for failed and 2 for done. Saving a listed record updates its row,
 * and SetStatusByNumber changes rows by phone.
 */
#include "data/sms_table.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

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

}  // namespace
}  // namespace tvk
