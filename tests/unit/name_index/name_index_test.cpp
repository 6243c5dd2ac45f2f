/*
 * Tests NameIndex, which maps a UTF-16 name to an index string with exactly one unit per input
 * unit. Table characters become their upper-case pinyin initial, ASCII lower-case letters are
 * upper-cased, and every other unit, surrogates and NUL included, is copied unchanged. It also
 * tests PinyinInitial, which gives the lower-case initial of a table character or '\0' outside the
 * table, and the generated PinyinInitialsTable string behind it. The whole-input test ties
 * NameIndex to PinyinInitial, and the table tests tie PinyinInitial to the table, so all three
 * must agree.
 */
#include "name_index/name_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tvk {
namespace {

// The 23 letters a to z without i, u and v; a table entry holding any of those three, or any
// non-letter, fails the checks below.
constexpr std::string_view kMandarinInitials = "abcdefghjklmnopqrstwxyz";

// A '\0' from PinyinInitial is not found in the view and gives false, so an out-of-table result
// fails the check at the whole-input test.
bool IsMandarinInitial(char c) {
    return kMandarinInitials.find(c) != std::string_view::npos;
}

// ---------------------------------------------------------------------------
// NameIndex

struct NameIndexCase {
    const char* label;
    std::u16string name;
    std::u16string expected;
};

// Lets gtest print a failing case by its label rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const NameIndexCase& c) {
    return os << c.label;
}

// Every expected string is as long as its input, since PreservesLength runs on each case too.
const NameIndexCase kNameIndexCases[] = {
    {"Empty", u"", u""},
    {"TwoChineseCharacters", u"张三", u"ZS"},
    {"ThreeChineseCharacters", u"王小明", u"WXM"},
    {"PolyphonicSurnameUsesAgreedReading", u"曾经", u"CJ"},
    {"LatinLowerCaseIsUpperCased", u"Tom", u"TOM"},
    {"LatinFollowedByChinese", u"Tom李", u"TOML"},
    {"ChineseFollowedByDigit", u"李4", u"L4"},
    {"BlankIsKept", u"a b", u"A B"},
    {"UpperCaseAsciiAndPunctuationKept", u"O'Neil-Li, Jr.", u"O'NEIL-LI, JR."},
    {"AsciiNeighboursOfLowerCaseRangeKept", u"`a{z", u"`A{Z"},
    {"AllLowerCaseLatin", u"abcdefghijklmnopqrstuvwxyz", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    // U+20000 (CJK Extension B) is outside the table: its two UTF-16 halves
    // are copied as they are, and the characters around it still map.
    {"SurrogatePairKeptAsTwoHalves", u"李\U00020000明", u"L\xD840\xDC00M"},
    {"LoneSurrogatesKept", u"\xD800王\xDFFF", u"\xD800W\xDFFF"},
    {"FullWidthLettersUnchanged", u"\uFF21\uFF41\uFF5A", u"\uFF21\uFF41\uFF5A"},
    {"LatinWithDiacriticsUnchanged", u"José Müller", u"JOSé MüLLER"},
    {"OtherScriptsUnchanged", u"Иван 김", u"Иван 김"},
    // First and last code points of the table, and their neighbours outside
    // it (U+4DFF is a Yijing hexagram, U+9FA6 a later CJK addition, U+3400
    // starts CJK Extension A).
    {"TableBoundaries", u"\u4E00\u9FA5", u"YY"},
    {"JustOutsideTableUnchanged", u"\u4DFF\u9FA6\u3400", u"\u4DFF\u9FA6\u3400"},
    // Tone marks are stripped when the table is built: ā, é, ó, nǚ, lǜ, ń.
    {"ReadingsWithToneMarks", u"阿鹅哦女绿嗯", u"AEONLN"},
    {"MixedNameWithDigitsAndSpaces", u"陈 Ming 2号", u"C MING 2H"},
};

class NameIndexTest : public testing::TestWithParam<NameIndexCase> {};

TEST_P(NameIndexTest, ProducesExpectedIndex) {
    const NameIndexCase& c = GetParam();
    EXPECT_EQ(NameIndex(c.name), c.expected);
}

// Counted in UTF-16 units: the surrogate-pair case has four units in and four out.
TEST_P(NameIndexTest, PreservesLength) {
    const NameIndexCase& c = GetParam();
    EXPECT_EQ(NameIndex(c.name).size(), c.name.size());
}

INSTANTIATE_TEST_SUITE_P(Names, NameIndexTest, testing::ValuesIn(kNameIndexCases),
                         [](const testing::TestParamInfo<NameIndexCase>& p) {
                             // The label becomes the test name, so labels must be unique and use
                             // only letters, digits and underscores.
                             return std::string(p.param.label);
                         });

TEST(NameIndexWholeInputTest, EveryTableCharacterMapsToItsUpperCaseInitial) {
    // The whole table as one name: each unit must come out as the upper-case
    // form of what PinyinInitial reports for it.
    std::u16string name;
    // Counting in char32_t stops the loop from wrapping at the end of the range; every value here
    // fits in one UTF-16 unit, so the cast keeps it whole.
    for (char32_t c = kPinyinFirst; c <= kPinyinLast; ++c) {
        name.push_back(static_cast<char16_t>(c));
    }
    const std::u16string index = NameIndex(name);
    ASSERT_EQ(index.size(), name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char lower = PinyinInitial(name[i]);
        // The unary plus promotes the unit to an integer, so it prints as a hex number rather than
        // as a character.
        ASSERT_TRUE(IsMandarinInitial(lower)) << "U+" << std::hex << +name[i];
        // ASCII arithmetic: 'z' - 'a' + 'A' gives 'Z'.
        ASSERT_EQ(index[i], static_cast<char16_t>(lower - 'a' + 'A')) << "U+" << std::hex << +name[i];
    }
}

TEST(NameIndexWholeInputTest, EmbeddedNulIsKept) {
    // The explicit length of 3 is needed because building from the literal alone would stop at the
    // embedded NUL.
    const std::u16string name(u"李\0王", 3);
    EXPECT_EQ(NameIndex(name), std::u16string(u"L\0W", 3));
}

// ---------------------------------------------------------------------------
// PinyinInitial

struct InitialCase {
    char16_t c;
    char expected;
};

std::ostream& operator<<(std::ostream& os, const InitialCase& c) {
    // The unary plus promotes the unit to an integer, so it prints as hex.
    return os << "U+" << std::hex << +c.c;
}

class PinyinInitialTest : public testing::TestWithParam<InitialCase> {};

TEST_P(PinyinInitialTest, ReturnsExpectedInitial) {
    EXPECT_EQ(PinyinInitial(GetParam().c), GetParam().expected);
}

// Letters the project fixes for characters common in contact names; they
// must survive regenerating the table.
INSTANTIATE_TEST_SUITE_P(
    AgreedNameCharacters, PinyinInitialTest,
    testing::Values(InitialCase{u'长', 'z'}, InitialCase{u'行', 'x'}, InitialCase{u'曾', 'c'},
                    InitialCase{u'单', 'd'}, InitialCase{u'区', 'q'}, InitialCase{u'仇', 'c'},
                    InitialCase{u'张', 'z'}, InitialCase{u'王', 'w'}, InitialCase{u'李', 'l'},
                    InitialCase{u'刘', 'l'}, InitialCase{u'陈', 'c'}, InitialCase{u'杨', 'y'},
                    InitialCase{u'黄', 'h'}, InitialCase{u'赵', 'z'}, InitialCase{u'吴', 'w'},
                    InitialCase{u'周', 'z'}, InitialCase{u'沈', 's'}, InitialCase{u'查', 'c'},
                    InitialCase{u'朴', 'p'}, InitialCase{u'解', 'j'}, InitialCase{u'乐', 'l'},
                    InitialCase{u'重', 'z'}));

// ASCII letters also give '\0': PinyinInitial covers only the table, and the upper-casing of Latin
// letters is done by NameIndex itself.
INSTANTIATE_TEST_SUITE_P(OutsideTable, PinyinInitialTest,
                         testing::Values(InitialCase{u'\0', '\0'}, InitialCase{u'a', '\0'},
                                         InitialCase{u'Z', '\0'}, InitialCase{u'\u4DFF', '\0'},
                                         InitialCase{u'\u9FA6', '\0'}, InitialCase{char16_t{0xD840}, '\0'},
                                         InitialCase{u'\uFF41', '\0'}, InitialCase{u'\uFFFF', '\0'}));

// ---------------------------------------------------------------------------
// The generated table

TEST(PinyinInitialsTableTest, CoversU4E00ToU9FA5) {
    // One entry per code point: 0x9FA5 - 0x4E00 + 1 = 20902.
    EXPECT_EQ(PinyinInitialsTable().size(), 20902u);
}

TEST(PinyinInitialsTableTest, FirstTwentyEntriesAreTheAgreedOnes) {
    // Pins the entries for U+4E00 to U+4E13.
    EXPECT_EQ(PinyinInitialsTable().substr(0, 20), "ydkqsxnwzssxjbymgccz");
}

TEST(PinyinInitialsTableTest, EveryEntryIsAMandarinInitial) {
    const std::string_view table = PinyinInitialsTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(IsMandarinInitial(table[i]))
            << "U+" << std::hex << (kPinyinFirst + i) << " has '" << table[i] << "'";
    }
}

TEST(PinyinInitialsTableTest, AgreesWithPinyinInitial) {
    const std::string_view table = PinyinInitialsTable();
    EXPECT_EQ(PinyinInitial(kPinyinFirst), table.front());
    EXPECT_EQ(PinyinInitial(kPinyinLast), table.back());
    // The table is indexed by the offset from kPinyinFirst.
    EXPECT_EQ(PinyinInitial(u'张'), table[u'张' - kPinyinFirst]);
}

}  // namespace
}  // namespace tvk
