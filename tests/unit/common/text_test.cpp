/*
 * Checks the text conversions: strict UTF-8 to UTF-16 decoding that reports an error instead of a
 * value, encoding back with lone surrogates replaced, a lossy decoder, GBK in both directions, and
 * ReplaceAll.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
    std::u16string expected;
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, DecodesOrRefuses) {
    const auto& c = GetParam();
    // The result holds either the text or an error; ok() tells which, and the message is the same
    // for every kind of bad input.
    auto r = Utf8ToUtf16(c.bytes);
    ASSERT_EQ(r.ok(), c.valid) << c.what;
    if (c.valid) {
        EXPECT_EQ(*r, c.expected) << c.what;
    } else {
        EXPECT_EQ(r.error(), "Invalid UTF-8 sequence.");
    }
}

// Refused inputs include forms a lax decoder would accept: overlong encodings, encoded surrogates
// and code points above U+10FFFF.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decode,
                         testing::Values(Utf8Case{"ascii", "Tom 123", true, u"Tom 123"},
                                         Utf8Case{"chinese", "\xE5\xBC\xA0\xE4\xB8\x89", true, u"张三"},
                                         Utf8Case{"emoji becomes a surrogate pair", "\xF0\x9F\x98\x80", true,
                                                  u"\U0001F600"},
                                         Utf8Case{"empty", "", true, u""},
                                         Utf8Case{"embedded zero is data", std::string("a\0b", 3), true,
                                                  std::u16string(u"a\0b", 3)},
                                         Utf8Case{"lone continuation byte", "\x80", false, u""},
                                         Utf8Case{"truncated three-byte sequence", "\xE5\xBC", false, u""},
                                         Utf8Case{"overlong slash", "\xC0\xAF", false, u""},
                                         Utf8Case{"encoded surrogate", "\xED\xA0\x80", false, u""},
                                         Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
                                         Utf8Case{"invalid lead byte", "\xFF", false, u""}));

TEST(Utf16ToUtf8, RoundTripsEveryPlaneAndReplacesLoneSurrogates) {
    const std::u16string text = u"Tom李 '\"quote\" \U0001F600 end";
    auto back = Utf8ToUtf16(Utf16ToUtf8(text));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, text);

    // A high surrogate with no low one after it cannot be encoded, so it becomes the replacement
    // character.
    const std::u16string lone{u'a', char16_t(0xD800), u'b'};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Utf8ToUtf16Lossy, ReplacesEachBadByte) {
    // Each invalid byte gives its own U+FFFD, so two bad bytes give two.
    EXPECT_EQ(Utf8ToUtf16Lossy("a\xFF\xFE"
                               "b"),
              u"a\uFFFD\uFFFDb");
}

TEST(Gbk, EncodesChineseAndQuotesAndReplacesWhatGbkCannotHold) {
    // "挂机成功。" in GBK, inside the quote characters the management link sends.
    EXPECT_EQ(Utf16ToGbk(u"\"挂机成功。\""), "\"\xB9\xD2\xBB\xFA\xB3\xC9\xB9\xA6\xA1\xA3\"");
    // A character GBK cannot hold, here an emoji stored as a surrogate pair, becomes a single
    // question mark.
    EXPECT_EQ(Utf16ToGbk(u"a\U0001F600b"), "a?b");
    auto back = GbkToUtf16("\xB9\xD2\xBB\xFA");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, u"挂机");
    // A string cut after the first byte of a character is refused.
    EXPECT_FALSE(GbkToUtf16("\xB9").ok());
}

TEST(ReplaceAll, RemovesEveryOccurrenceLeftToRight) {
    EXPECT_EQ(ReplaceAll(u"+86 138-0013-8000+86", u"+86", u""), u" 138-0013-8000");
    // Matches do not overlap: after the first "aa" is replaced the scan resumes past it, so "aaa"
    // gives "ba".
    EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
    // An empty pattern leaves the text unchanged rather than looping.
    EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
}

}  // namespace
}  // namespace tvk
