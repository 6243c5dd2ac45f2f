// The contact files of other programs, hand-written after their exports: what each reader takes
// from them, and that an export reads back to the same people.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/base64.h"
#include "common/text.h"
#include "exchange/contact_files.h"
#include "exchange/csv_table.h"
#include "exchange/vcard_reader.h"
#include "exchange/vcard_writer.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

// TVK_CONTACT_FIXTURES is defined at build time as the folder of the sample files.
std::string Fixture(const std::string& name) {
    return std::string(TVK_CONTACT_FIXTURES) + "/" + name;
}

// Reads the file as raw bytes so line endings and encodings reach the readers unchanged.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample picture is stored base64; the dereference assumes it decodes.
std::string Png() {
    std::string b64 = Bytes(Fixture("photo.png.b64"));
    return *Base64Decode(b64);
}

// Converted to UTF-8 so the expectations can be written as plain literals.
std::vector<std::string> Phones(const ExchangeContact& c) {
    std::vector<std::string> out;
    for (const auto& p : c.phones)
        out.push_back(U8(p));
    return out;
}

using Strings = std::vector<std::string>;

TEST(VCardReader, Android21QuotedPrintableWithSoftBreaksAndBareParameters) {
    const VCardRead read = ReadVCards(Bytes(Fixture("android_21.vcf")));
    EXPECT_EQ(read.cards, 4);
    ASSERT_EQ(read.contacts.size(), 4u);
    const ExchangeContact& a = read.contacts[0];
    EXPECT_EQ(U8(a.name), "张三");
    // Numbers are kept as written in the card, dashes and spaces included.
    EXPECT_EQ(Phones(a), (Strings{"138-0013-8000", "010-6552-9988", "+86 21 6433 1234"}));
    EXPECT_EQ(U8(a.email), "zhangsan@example.com");
    EXPECT_EQ(U8(a.company), "测试公司");
    EXPECT_EQ(U8(a.note), "第一行\n第二行很长很长很长");  // a character split by a soft break
    // The photo is compared as decoded bytes with the sample picture.
    EXPECT_EQ(a.photo, Png());
    EXPECT_EQ(a.photoType, "PNG");
    EXPECT_EQ(U8(read.contacts[1].name), "李四");  // N only: family then given, no blank
    EXPECT_EQ(U8(read.contacts[2].name), "王五");
    EXPECT_TRUE(read.contacts[2].phones.empty());
    // A card with only a number keeps an empty name, not the number.
    EXPECT_EQ(U8(read.contacts[3].name), "");
    EXPECT_EQ(Phones(read.contacts[3]), (Strings{"15900001111"}));
    EXPECT_TRUE(read.problems.empty());
}

TEST(VCardReader, Ios30FoldedGroupedAndEscaped) {
    const VCardRead read = ReadVCards(Bytes(Fixture("ios_30.vcf")));
    ASSERT_EQ(read.contacts.size(), 2u);
    const ExchangeContact& t = read.contacts[0];
    EXPECT_EQ(U8(t.name), "Tom Lee");
    EXPECT_EQ(Phones(t), (Strings{"+1 (650) 253-0000", "+86 186 0000 1234"}));
    EXPECT_EQ(U8(t.company), "Example, Inc. Sales");
    EXPECT_EQ(U8(t.email), "tom@example.com");
    EXPECT_EQ(U8(t.address), "1 Infinite Loop Cupertino CA 95014 United States");
    EXPECT_EQ(U8(t.note),
              "line one\nline two; with a semicolon and a very long text that is folded by the writer at "
              "seventy-five octets");
    EXPECT_EQ(t.photo, Png());
    EXPECT_EQ(U8(read.contacts[1].name), "赵六");
    EXPECT_EQ(Phones(read.contacts[1]), (Strings{"(0755) 1234-5678"}));
}

// Numbers given as tel: URIs come back without the scheme, and a data URI photo is decoded with
// its type.
TEST(VCardReader, V40TelUrisAndDataUriPhoto) {
    const VCardRead read = ReadVCards(Bytes(Fixture("v40.vcf")));
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(U8(read.contacts[0].name), "孙七");
    EXPECT_EQ(Phones(read.contacts[0]), (Strings{"+86-137-0000-2222", "+86-512-6789-1234"}));
    EXPECT_EQ(read.contacts[0].photo, Png());
    EXPECT_EQ(read.contacts[0].photoType, "PNG");
}

// The first card has an undecodable photo: the card is kept with an empty photo and a problem
// naming card 1, while the second card lacks END:VCARD and is dropped. The stray line between
// cards adds no problem, as the count of two shows.
TEST(VCardReader, DamagedCardsAreReportedAndTheRestRead) {
    const VCardRead read = ReadVCards(
        "BEGIN:VCARD\nVERSION:3.0\nFN:甲\nTEL:1\nPHOTO;ENCODING=b:@@@@\nEND:VCARD\n"
        "garbage line without colon\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nTEL:13800000000\n");
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(U8(read.contacts[0].name), "甲");
    EXPECT_TRUE(read.contacts[0].photo.empty());
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_NE(read.problems[0].find("card 1"), std::string::npos);
    EXPECT_NE(read.problems[1].find("card 2 has no END:VCARD"), std::string::npos);
}

TEST(VCardWriter, LongLinesFoldWithoutSplittingCharactersAndReadBack) {
    ExchangeContact c;
    c.name = u"欧阳;娜娜, \\Jr";
    c.phones = {u"13800138000", u"010-6552 9988"};
    c.email = u"n@example.com";
    c.company = u"很长的公司名字很长的公司名字很长的公司名字很长的公司名字很长的公司名字";
    c.address = u"北京市朝阳区";
    c.note = u"两行\n备注";
    c.photo = Png();
    c.photoType = "PNG";
    ExchangeContact tom;
    tom.name = u"Tom";
    tom.phones = {u"+1 650 253 0000"};
    const std::string text = WriteVCards({c, tom});
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        EXPECT_LE(line.size(), 76u) << line;  // 75 octets and the CR
        EXPECT_TRUE(Utf8ToUtf16(line.substr(line[0] == ' ' ? 1 : 0)).ok())
            << "a character was split: " << line;
    }
    const VCardRead read = ReadVCards(text);
    ASSERT_EQ(read.contacts.size(), 2u);
    ExchangeContact back = read.contacts[0];
    // The source field is filled in by the reader, so it is cleared before the comparison.
    back.source = 0;
    EXPECT_EQ(back, c);
    EXPECT_EQ(U8(read.contacts[1].name), "Tom");
}

// Covers a quoted comma and doubled quotes, a trailing empty field, a skipped blank line, a quoted
// line break and a bare LF; tab-separated text parses too, and WriteCsv output starts with a UTF-8
// BOM that is stripped before reading back.
TEST(CsvTable, QuotesLineBreaksTabsAndBlankLines) {
    const auto rows = ParseCsv(u"a,\"b,\"\"c\"\"\",\r\n\r\n\"x\ny\",z\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TextRow{u"a", u"b,\"c\"", u""}));
    EXPECT_EQ(rows[1], (TextRow{u"x\ny", u"z"}));
    EXPECT_EQ(ParseCsv(u"姓名\t电话\n甲\t1\n")[1], (TextRow{u"甲", u"1"}));
    const std::vector<TextRow> table{{u"a,b", u"\"q\"", u" lead"}, {u"多\n行", u"", u"x"}};
    const std::string written = WriteCsv(table);
    EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(ParseCsv(U16(written.substr(3))), table);
}

struct CsvCase {
    const char* file;
    const char* encoding;
    // Only these leading columns are compared; later columns are not checked.
    std::vector<ColumnRole> someRoles;                    // the guessed roles of the first columns
    std::vector<std::pair<std::string, Strings>> people;  // name and numbers
};

TEST(ContactFiles, SpreadsheetsOfGoogleOutlookAndGbkAndBomFiles) {
    using R = ColumnRole;
    const CsvCase cases[] = {
        {"google.csv",
         "utf-8",
         {R::kName, R::kGivenName, R::kMiddleName, R::kFamilyName, R::kIgnore, R::kNote, R::kIgnore,
          R::kEmail, R::kIgnore, R::kPhone, R::kIgnore, R::kPhone, R::kIgnore, R::kCompany, R::kIgnore,
          R::kAddress},
         {{"张三", {"138-0013-8000", "139 1234 5678", "010-6552-9988"}},
          {"Tom Lee", {"+1 650 253 0000"}},
          {"仅号码", {"abc"}},
          {"没有号码", {}}}},
        {"outlook_en.csv",
         "utf-8",
         {R::kGivenName, R::kMiddleName, R::kFamilyName},
         {{"Anna Smith", {"+86 21 6433 1234", "13800138000"}}}},
        {"outlook_zh_gbk.csv",
         "gbk",
         {R::kGivenName, R::kMiddleName, R::kFamilyName, R::kIgnore, R::kEmail, R::kPhone, R::kPhone,
          R::kPhone, R::kIgnore, R::kCompany, R::kAddress, R::kNote},
         {{"张三", {"010-65529988", "13800138000"}}, {"王小明", {"(0512) 6789 1234"}}}},
        {"bom.csv", "utf-8-bom", {R::kName, R::kPhone, R::kNote}, {{"钱八", {"+86 135 0000 3333"}}}},
    };
    // Each file must be read as CSV with the expected encoding, the guessed roles and the people
    // in file order.
    for (const CsvCase& c : cases) {
        auto file = ReadContactFile(Fixture(c.file));
        ASSERT_TRUE(file) << c.file << ": " << file.error();
        EXPECT_EQ(file->format, ContactFileFormat::kCsv);
        EXPECT_EQ(file->encoding, c.encoding) << c.file;
        ASSERT_GE(file->mapping.size(), c.someRoles.size()) << c.file;
        for (size_t i = 0; i < c.someRoles.size(); ++i)
            EXPECT_EQ(file->mapping[i], c.someRoles[i]) << c.file << " column " << U8(file->header[i]);
        const auto people = file->People();
        ASSERT_EQ(people.size(), c.people.size()) << c.file;
        for (size_t i = 0; i < people.size(); ++i) {
            EXPECT_EQ(U8(people[i].name), c.people[i].first) << c.file;
            EXPECT_EQ(Phones(people[i]), c.people[i].second) << c.file;
        }
    }
    // The dereference relies on the loop above having read this file.
    const auto zh = ReadContactFile(Fixture("outlook_zh_gbk.csv"))->People();
    EXPECT_EQ(U8(zh[0].company), "测试公司");
    EXPECT_EQ(U8(zh[0].address), "朝阳路1号");
    EXPECT_EQ(U8(zh[0].note), "老同学");
    const auto google = ReadContactFile(Fixture("google.csv"))->People();
    EXPECT_EQ(U8(google[0].note), "老同学, 北京");
    EXPECT_EQ(U8(google[0].address), "北京市朝阳区");
    EXPECT_EQ(U8(ReadContactFile(Fixture("bom.csv"))->People()[0].note), "第一行\n第二行");
}

TEST(ContactFiles, AUserCorrectedMappingIsUsed) {
    auto file = ReadContactFile(Fixture("bom.csv"));
    ASSERT_TRUE(file);
    // The user says the notes column holds a second name, and the phone column is not wanted.
    const auto people = file->People({ColumnRole::kName, ColumnRole::kIgnore, ColumnRole::kIgnore});
    ASSERT_EQ(people.size(), 1u);
    EXPECT_TRUE(people[0].phones.empty());
}

// People from the three vCard samples are written in every format and read back; source is cleared
// on both sides before comparing.
TEST(ContactFiles, EveryExportFormatReadsBackToTheSamePeople) {
    test::TempDir dir;
    std::vector<ExchangeContact> people;
    for (const char* f : {"android_21.vcf", "ios_30.vcf", "v40.vcf"}) {
        auto file = ReadContactFile(Fixture(f));
        ASSERT_TRUE(file) << f;
        for (ExchangeContact c : file->People()) {
            c.source = 0;
            people.push_back(std::move(c));
        }
    }
    for (const char* name : {"out.vcf", "out.csv", "out.xlsx"}) {
        const std::string path = dir.file(name);
        ASSERT_TRUE(WriteContactFile(path, people)) << name;
        auto back = ReadContactFile(path);
        ASSERT_TRUE(back) << name << ": " << back.error();
        auto read = back->People();
        ASSERT_EQ(read.size(), people.size()) << name;
        for (size_t i = 0; i < read.size(); ++i) {
            ExchangeContact expected = people[i];
            // Only the vCard format keeps photos, so they are removed from the expected contact
            // for the spreadsheet formats.
            if (back->format != ContactFileFormat::kVCard) {
                expected.photo.clear();  // spreadsheets carry no pictures
                expected.photoType.clear();
            }
            read[i].source = 0;
            EXPECT_EQ(read[i], expected) << name << " person " << i << " " << U8(people[i].name);
        }
    }
    // An unknown extension and a folder that does not exist both make the write fail.
    EXPECT_FALSE(WriteContactFile(dir.file("out.doc"), people));
    EXPECT_FALSE(WriteContactFile(dir.file("no/such/folder.vcf"), people));
}

TEST(ContactFiles, UnreadableFilesSayWhy) {
    test::TempDir dir;
    // Each failure carries a message: an unreadable file, an unknown extension, an empty file, and
    // text with no card.
    EXPECT_NE(ReadContactFile(dir.file("missing.vcf")).error().find("cannot be read"), std::string::npos);
    EXPECT_NE(ReadContactFile(dir.file("x.doc")).error().find(".vcf, .csv and .xlsx"), std::string::npos);
    std::ofstream(dir.file("empty.csv")).close();
    EXPECT_NE(ReadContactFile(dir.file("empty.csv")).error().find("is empty"), std::string::npos);
    std::ofstream(dir.file("notcard.vcf")) << "hello";
    EXPECT_NE(ReadContactFile(dir.file("notcard.vcf")).error().find("no vCard"), std::string::npos);
}

}  // namespace
}  // namespace tvk
