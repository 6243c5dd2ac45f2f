/*
 * Checks the helpers that turn bytes and times into text: hex dumps of frames for logs, and the
 * time layouts of logs, recording names and notes. The time tests run in the Beijing-time fixture,
 * so local formatting does not depend on the machine's zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/hexdump.h"
#include "common/time_text.h"
#include "support/beijing_time.h"

namespace tvk {
namespace {

TEST(HexDump, UpperCasePairsSeparatedByBlanks) {
    const std::vector<uint8_t> frame{0xA5, 0x82, 0x05, 0x03, 0x55};
    EXPECT_EQ(HexDumpLine("Recv:", frame), "Recv: A5 82 05 03 55");
    EXPECT_EQ(HexDumpLine("HID Send:", std::vector<uint8_t>{0x0a}), "HID Send: 0A");
    // An empty frame still keeps the blank after the label.
    EXPECT_EQ(HexDumpLine("Com Send:", std::vector<uint8_t>{}), "Com Send: ");
}

class TimeTexts : public test::BeijingTimeTest {};

TEST_F(TimeTexts, EachLayoutPadsAsTheFilesAndFiltersExpect) {
    EXPECT_EQ(FormatLogTime(kSample), u"2016/12/28 09:05:07");
    EXPECT_EQ(FormatRecordingStamp(kSample), u"2016-12-28 09-05-07");
    EXPECT_EQ(FormatNoteTime(kSample), u"2016-12-28 09:05:07");
    // AsctimeUtc ignores the fixture's zone: epoch zero is midnight UTC, and kSample comes out
    // eight hours earlier than its local forms.
    EXPECT_EQ(AsctimeUtc(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(AsctimeUtc(kSample), "Wed Dec 28 01:05:07 2016");
}

TEST(FormatElapsed, PadsEachPartBelowTenAndLeavesHoursUncapped) {
    const std::pair<long long, std::u16string> cases[] = {
        {0, u"00:00:00"}, {59, u"00:00:59"}, {60, u"00:01:00"}, {3725, u"01:02:05"}, {360000, u"100:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatElapsed(seconds), text) << seconds;
}

}  // namespace
}  // namespace tvk
