// The .xls record reader on records built here, for what the producers' workbooks do not show
// on purpose: the ways a shared string crosses into a Continue record, code pages and bytes
// they do not define, an Excel 5 formula text in GBK (which xlrd cannot read), and the damage
// that the reader refuses exactly as the writer does.
#include <gtest/gtest.h>

#include <cstring>

#include "workbook/shared/cell_grid.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"
#include "workbook/xls/code_page.h"
#include "workbook/xls/shared_strings.h"
#include "workbook/xls/sheet_cells.h"
#include "workbook/xls/substream.h"
#include "workbook/xls/xls_writer.h"

namespace tvk {
namespace {

using namespace biff;
using Code = WorkbookError::Code;

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

std::string U16s(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        AppendU16(out, static_cast<uint16_t>(v));
    return out;
}

std::string Wide(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        AppendU16(out, c);
    return out;
}

std::vector<std::string> SharedStrings(const std::string& sst, std::initializer_list<std::string> continues) {
    std::string stream = MakeRecord(kSst, sst);
    for (const std::string& c : continues)
        stream += MakeRecord(kContinue, c);
    stream += MakeRecord(kEof, "");
    return ReadSharedStrings(stream, 0);
}

TEST(BiffRead, SharedStringsCrossContinueRecords) {
    std::string head;
    AppendU32(head, 5);
    AppendU32(head, 5);
    // 1: "abcd" in one byte per character; the record ends after "ab", and the Continue record
    //    goes on with two bytes per character (its flags byte 1).
    std::string first = head + U16s({4}) + Bytes({0}) + "ab";
    std::string second = Bytes({1}) + Wide(u"cd");
    // 2: "中文x" with two rich-text runs and a phonetic block of 6 bytes: the record ends after
    //    "中", the third goes on with a flags byte and "文x", and the runs go on from the third
    //    record into the fourth without one.
    second += U16s({3}) + Bytes({0x0D}) + U16s({2}) + Bytes({6, 0, 0, 0}) + Wide(u"中");
    std::string third = Bytes({1}) + Wide(u"文x") + U16s({0, 1}) + U16s({1});
    std::string fourth = U16s({0}) + std::string(6, '\x22');
    // 3: the empty string; 4: "z"; 5: "ÿ" (Latin-1 in one byte).
    fourth += U16s({0}) + Bytes({0}) + U16s({1}) + Bytes({0}) + "z" + U16s({1}) + Bytes({0, 0xFF});
    EXPECT_EQ(SharedStrings(first, {second, third, fourth}),
              (std::vector<std::string>{"abcd", "中文x", "", "z", "ÿ"}));
    // A table that ends before the count it announces keeps what it has.
    EXPECT_EQ(SharedStrings(first, {second}), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(SharedStrings(head.substr(0, 3), {}), std::vector<std::string>{});
}

TEST(BiffRead, CodePages) {
    const CodePage gbk(936);
    EXPECT_EQ(gbk.ToUtf8("\xD0\xD5\xC3\xFB"), "姓名");
    // A byte GBK does not define, and a character cut off at the end: U+FFFD, and on.
    EXPECT_EQ(gbk.ToUtf8("a\xFF"
                         "b\xD0"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    std::string out;
    ASSERT_TRUE(gbk.FromUtf8("已回访", out));
    EXPECT_EQ(gbk.ToUtf8(out), "已回访");
    // Code page 1252 has the euro sign where Latin-1 has a control character, and no Chinese.
    const CodePage western(1252);
    EXPECT_EQ(western.ToUtf8("\x80"), "€");
    EXPECT_FALSE(western.FromUtf8("已回访", out));
    // A code page this system does not know reads as 1252; BIFF8's one-byte texts are Latin-1.
    EXPECT_EQ(CodePage(4242).ToUtf8("\x80\xE9"), "€é");
    EXPECT_EQ(CodePage(kUtf16CodePage).ToUtf8("\x80\xE9"), "\xC2\x80\xC3\xA9");
    EXPECT_EQ(CodePage(10000).ToUtf8("\x8E"), "é");  // Macintosh
}

// A sheet's records, each at depth 1 (the sheet itself), views into `storage`.
std::vector<Record> SheetRecords(std::string& storage,
                                 const std::vector<std::pair<uint16_t, std::string>>& recs) {
    storage.clear();
    for (const auto& [type, data] : recs)
        storage += MakeRecord(type, data);
    std::vector<Record> out;
    uint32_t at = 0;
    for (const auto& [type, data] : recs) {
        Record r;
        r.type = type;
        r.pos = at;
        r.data = std::string_view(storage).substr(at + 4, data.size());
        r.depth = 1;
        out.push_back(r);
        at = r.End();
    }
    return out;
}

std::string FormulaWithText(int row, int col) {
    std::string d = U16s({row, col, 15}) + Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    return d + U16s({0, 0, 0, 0}) + U16s({0});  // flags, chn, no tokens
}

TEST(BiffRead, AnExcel5FormulaTextIsInTheCodePage) {
    const CodePage gbk(936);
    const TextFormat excel5{false, &gbk};
    std::string storage;
    const auto records = SheetRecords(storage, {{kFormula, FormulaWithText(0, 0)},
                                                {kString, U16s({4}) + "\xB9\xAB\xCA\xBD"},
                                                {kLabel, U16s({1, 0, 15, 4}) + "\xD0\xD5\xC3\xFB"},
                                                {kRString, U16s({2, 0, 15, 2}) + "ab" + Bytes({1, 0, 1})}});
    CellGrid grid;
    ASSERT_TRUE(ReadSheetCells(records, excel5, 0, grid));
    EXPECT_EQ(grid.Text(0, 0), "公式");
    EXPECT_EQ(grid.Text(1, 0), "姓名");
    EXPECT_EQ(grid.Text(2, 0), "ab");
}

TEST(BiffRead, ALongFormulaTextGoesOnInContinueRecords) {
    const TextFormat excel97;
    std::string storage;
    const auto records =
        SheetRecords(storage, {{kFormula, FormulaWithText(0, 0)},
                               {kString, U16s({5}) + Bytes({0}) + "abc"},
                               {kContinue, Bytes({1}) + Wide(u"中文")},
                               {kNumber, U16s({0, 1, 15}) + std::string("\0\0\0\0\0\0\xF0\x3F", 8)}});
    CellGrid grid;
    ASSERT_TRUE(ReadSheetCells(records, excel97, 0, grid));
    EXPECT_EQ(grid.Text(0, 0), "abc中文");
    EXPECT_EQ(grid.Number(0, 1), 1);
}

// What the writer refuses to take apart, the reader refuses to read: a workbook that reads can
// be marked.
TEST(BiffRead, DamageTheWriterRefusesIsRefusedOnReading) {
    const TextFormat excel97;
    struct Case {
        const char* what;
        uint16_t type;
        std::string data;
    } cases[] = {
        {"a cell record without its format", kNumber, U16s({0, 0})},
        {"a number without its value", kNumber, U16s({0, 0, 15, 0})},
        {"a MulRk whose length does not match its columns", kMulRk, U16s({0, 0, 15, 0, 0, 15, 0, 0, 5})},
        {"a shared string that is not there", kLabelSst, U16s({0, 0, 15, 3, 0})},
        {"a text longer than its record", kLabel, U16s({0, 0, 15, 9}) + Bytes({0}) + "ab"},
        {"a Row record cut short", kRow, U16s({0, 0, 1})},
        {"a cell past column IV", kNumber, U16s({0, 256, 15}) + std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        std::string storage;
        CellGrid grid;
        grid.SetTextTable({"a", "b"});
        const auto read = ReadSheetCells(SheetRecords(storage, {{c.type, c.data}}), excel97, 2, grid);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error().code, Code::kDamaged) << c.what;
    }
}

}  // namespace
}  // namespace tvk
