#include "data/notes_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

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
    EXPECT_TRUE(db_.Notes().ByNumber(u"100").notes.empty());        // by number: the account's own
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

}  // namespace
}  // namespace tvk
