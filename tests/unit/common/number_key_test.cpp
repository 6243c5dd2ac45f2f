/*
 * Checks NumberKey, which reduces a written phone number to a comparison key, and the helpers
 * built on it. Home-country prefixes and a trunk zero are stripped to the national number, while
 * foreign numbers keep a plus and their code. SameNumber compares two keys, and IsDialableKey
 * checks a key's length and characters.
 */
#include "common/number_key.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

struct KeyCase {
    const char* what;
    std::u16string written;
    std::u16string key;
    // Cases that leave home unset use the default; two cases pass 250 to test another home
    // country.
    std::u16string_view home = kHomeCountryCode;
};

class NumberKeyOf : public testing::TestWithParam<KeyCase> {};

TEST_P(NumberKeyOf, GivesTheNationalSignificantNumber) {
    const auto& c = GetParam();
    EXPECT_EQ(NumberKey(c.written, c.home), c.key) << c.what;
}

// Note the contrasts: a bare 86 is removed from 8613800138000 but kept in 86123456, and a zero in
// brackets after +86 is removed too.
INSTANTIATE_TEST_SUITE_P(
    WrittenForms, NumberKeyOf,
    testing::Values(
        KeyCase{"mobile as typed", u"13800138000", u"13800138000"},
        KeyCase{"mobile with blanks and dashes", u"138 0013-8000", u"13800138000"},
        KeyCase{"mobile with +86", u"+86 138 0013 8000", u"13800138000"},
        KeyCase{"mobile with 0086", u"0086-13800138000", u"13800138000"},
        KeyCase{"mobile with a bare 86", u"8613800138000", u"13800138000"},
        KeyCase{"mobile with a trunk 0", u"013800138000", u"13800138000"},
        KeyCase{"full-width digits and plus", u"＋８６１３８００１３８０００", u"13800138000"},
        KeyCase{"fixed line with brackets", u"(010) 6552 9988", u"1065529988"},
        KeyCase{"fixed line with +86 and no trunk", u"+86 10 65529988", u"1065529988"},
        KeyCase{"fixed line with 0086", u"0086-10-65529988", u"1065529988"},
        KeyCase{"fixed line with +86 and its trunk kept", u"+86 (0)755 8888 1234", u"75588881234"},
        KeyCase{"local number is left alone", u"6552 9988", u"65529988"},
        KeyCase{"a local number starting with 86 keeps it", u"86123456", u"86123456"},
        KeyCase{"service number", u"95588", u"95588"},
        KeyCase{"foreign number keeps its country", u"+250 788 123 456", u"+250788123456"},
        KeyCase{"00 before a foreign code", u"00250788123456", u"+250788123456"},
        KeyCase{"national form of another home country", u"0788123456", u"788123456", u"250"},
        KeyCase{"international form of another home country", u"+250788123456", u"788123456", u"250"},
        KeyCase{"letters are kept", u"abc", u"abc"}, KeyCase{"only separators", u" - ", u""}));

TEST(SameNumber, MatchesEveryWrittenFormAndNothingElse) {
    EXPECT_TRUE(SameNumber(u"+86 138-0013-8000", u"013800138000"));
    EXPECT_TRUE(SameNumber(u"010-65529988", u"+861065529988"));
    EXPECT_TRUE(SameNumber(u"0788123456", u"+250788123456", u"250"));
    EXPECT_FALSE(SameNumber(u"0788123456", u"+250788123456"));  // a Chinese line: different numbers
    EXPECT_FALSE(SameNumber(u"13800138000", u"13800138001"));
    EXPECT_FALSE(SameNumber(u"", u""));  // no number is not a number shared by two rows
}

// A key passes with 3 to 20 digits, optionally after a leading plus; letters fail it, and 21
// digits is one too many.
TEST(IsDialableKey, NeedsThreeToTwentyDigits) {
    EXPECT_TRUE(IsDialableKey(u"110"));
    EXPECT_TRUE(IsDialableKey(u"+250788123456"));
    // A key made by NumberKey from a bracketed fixed line passes, since the brackets and blank are
    // gone.
    EXPECT_TRUE(IsDialableKey(NumberKey(u"(010) 6552 9988")));
    EXPECT_FALSE(IsDialableKey(u"12"));
    EXPECT_FALSE(IsDialableKey(u""));
    EXPECT_FALSE(IsDialableKey(u"+"));
    EXPECT_FALSE(IsDialableKey(u"138abc"));
    EXPECT_FALSE(IsDialableKey(u"123456789012345678901"));
}

}  // namespace
}  // namespace tvk
