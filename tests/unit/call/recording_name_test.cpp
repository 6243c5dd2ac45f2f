/*
 * Tests how recording names are built and read back. FileSafeNumber keeps only digits, '+', '-'
 * and blanks from a caller's number. RecordingBaseName joins the local start time, written with
 * hyphens, to that number, and NumberedBaseName adds " (n)" for later files. RecordingPath puts
 * the base in a folder with ".mp3". ReadRecordingBaseName turns a base back into a log time and a
 * number.
 */
#include "call/recording_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "common/text.h"
#include "support/beijing_time.h"

namespace tvk {
namespace {

TEST(FileSafeNumber, KeepsDigitsPlusMinusAndBlanksOnly) {
    // Letters, Chinese characters, path separators, tab and newline are dropped; "转" leaves its
    // two neighbouring blanks, so the result has a double space.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"13912345678", u"13912345678"},
        {u"+86 139-1234", u"+86 139-1234"},
        {u"../../etc/x", u""},
        {u"..\\..\\x", u""},
        {u"号码13800138000", u"13800138000"},
        {u"010-8888 8888 转 123", u"010-8888 8888  123"},
        {u"1/2:3*4?5\"6<7>8|9\t0\n", u"1234567890"},
        {u"", u""},
    };
    for (const auto& [number, safe] : cases)
        EXPECT_EQ(FileSafeNumber(number), safe) << U8(number);
}

class RecordingNames : public test::BeijingTimeTest {
  protected:
    // kSample comes from BeijingTimeTest, which gives times in UTC+8.
    static constexpr std::time_t kStart = kSample;
};

TEST_F(RecordingNames, BaseIsLocalStartTimeAndSafeNumber) {
    EXPECT_EQ(RecordingBaseName(kStart, u"13912345678"), u"2016-12-28 09-05-07 13912345678");
    // A number with nothing safe in it still leaves the blank after the time.
    EXPECT_EQ(RecordingBaseName(kStart, u"../../etc/x"), u"2016-12-28 09-05-07 ");
    EXPECT_EQ(RecordingBaseName(kStart, u"+86 139-1234"), u"2016-12-28 09-05-07 +86 139-1234");
}

TEST(RecordingNaming, LaterFilesOfTheSameSecondAreNumbered) {
    // Number 1 leaves the base as is; 2 and above append " (n)".
    EXPECT_EQ(NumberedBaseName(u"2016-12-28 09-05-07 139", 1), u"2016-12-28 09-05-07 139");
    EXPECT_EQ(NumberedBaseName(u"2016-12-28 09-05-07 139", 2), u"2016-12-28 09-05-07 139 (2)");
    EXPECT_EQ(NumberedBaseName(u"2016-12-28 09-05-07 139", 12), u"2016-12-28 09-05-07 139 (12)");
}

TEST(RecordingNaming, PathJoinsFolderBaseAndExtension) {
    // The folder's trailing slash is not doubled, and a missing one is added.
    EXPECT_EQ(RecordingPath("/home/u/Rec/", u"2016-12-28 09-05-07 139"),
              "/home/u/Rec/2016-12-28 09-05-07 139.mp3");
    EXPECT_EQ(RecordingPath("/home/u/Rec", u"2016-12-28 09-05-07 139"),
              "/home/u/Rec/2016-12-28 09-05-07 139.mp3");
    EXPECT_EQ(RecordingPath("/录音", u"a"), "/录音/a.mp3");
}

TEST(RecordingNaming, NamesReadBackAsTheCallsLogTimeAndNumber) {
    struct Case {
        std::u16string base;
        std::optional<RecordingOfCall> read;
    };
    // A read gives the time as "YYYY/MM/DD hh:mm:ss", drops any " (n)" suffix, and yields nullopt
    // without a blank after the time, with colons in the time, in the compact form, or for any
    // other text.
    const Case cases[] = {
        {u"2016-12-28 09-05-07 13912345678", RecordingOfCall{u"2016/12/28 09:05:07", u"13912345678"}},
        {u"2016-12-28 09-05-07 139 (2)", RecordingOfCall{u"2016/12/28 09:05:07", u"139"}},
        {u"2016-12-28 09-05-07 +86 139-1234", RecordingOfCall{u"2016/12/28 09:05:07", u"+86 139-1234"}},
        {u"2016-12-28 09-05-07 ", RecordingOfCall{u"2016/12/28 09:05:07", u""}},
        {u"2016-12-28 09-05-07", std::nullopt},
        {u"2016-12-28 09:05:07 139", std::nullopt},
        {u"20161228 090507 139", std::nullopt},
        {u"notes", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = ReadRecordingBaseName(c.base);
        ASSERT_EQ(read.has_value(), c.read.has_value()) << U8(c.base);
        if (read) {
            EXPECT_EQ(read->logtime, c.read->logtime) << U8(c.base);
            EXPECT_EQ(read->number, c.read->number) << U8(c.base);
        }
    }
}

}  // namespace
}  // namespace tvk
