// What a log line shows of a text from outside: a short, escaped start.
#include <gtest/gtest.h>

#include <string>

#include "common/log.h"

namespace tvk {
namespace {

// One case: the text, the byte limit passed as max, and the exact log text expected; name becomes
// the test's suffix.
struct ExcerptCase {
    const char* name;
    std::string text;
    size_t max;
    std::string logged;
};

class LogExcerpts : public testing::TestWithParam<ExcerptCase> {};

TEST_P(LogExcerpts, ShowAShortEscapedStart) {
    EXPECT_EQ(LogExcerpt(GetParam().text, GetParam().max), GetParam().logged);
}

// The cut cases show the suffix format: the kept bytes, then "... (N bytes)" with N the full input
// size, so 1000 x's with max 10 give ten x's and "(1000 bytes)".
INSTANTIATE_TEST_SUITE_P(
    Log, LogExcerpts,
    testing::Values(ExcerptCase{"PlainTextStays", "账号或密码错误 (code 3)", 120, "账号或密码错误 (code 3)"},
                    ExcerptCase{"LineBreaksAndTabsAreEscaped", "a\nb\r\tc", 120, "a\\nb\\r\\tc"},
                    ExcerptCase{"TerminalSequencesAreEscaped", "\x1b[31mred\x1b]0;title\x07", 120,
                                "\\x1b[31mred\\x1b]0;title\\x07"},
                    ExcerptCase{"BackslashIsEscapedSoNothingLooksEscaped", "a\\nb", 120, "a\\\\nb"},
                    ExcerptCase{"InvalidUtf8BytesAreEscaped", "ok\xff\xc3(", 120, "ok\\xff\\xc3("},
                    ExcerptCase{"C1ControlsAreEscaped",
                                "x\xc2\x9b"
                                "31m",
                                120, "x\\xc2\\x9b31m"},
                    ExcerptCase{"LongTextIsCut", std::string(1000, 'x'), 10, "xxxxxxxxxx... (1000 bytes)"},
                    // Cut between characters: "张" takes three bytes and does not fit in the last two.
                    ExcerptCase{"CutBetweenCharacters", "abcd张三", 6, "abcd... (10 bytes)"},
                    ExcerptCase{"ExactlyTheLimitIsNotCut", "abcdef", 6, "abcdef"}),
    [](const testing::TestParamInfo<ExcerptCase>& p) { return p.param.name; });

// Uses the default limit; 30 << 20 is 31457280 bytes, which must appear in the suffix while the
// whole line stays under 200 bytes.
TEST(LogExcerpt, ThirtyMebibytesMakeOneShortLine) {
    std::string huge(30 << 20, 'x');
    // A newline inside the kept start must be escaped, not written raw.
    huge[5] = '\n';
    const std::string logged = LogExcerpt(huge);
    EXPECT_LT(logged.size(), 200u);
    EXPECT_EQ(logged.find('\n'), std::string::npos);
    EXPECT_NE(logged.find("(31457280 bytes)"), std::string::npos);
}

}  // namespace
}  // namespace tvk
