// Reading call lists: the cells of the first worksheet as the call list takes them, from files
// made by openpyxl, xlwt and LibreOffice and from hand-written corner cases; and the one clear
// error each kind of bad file gets.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "workbook/workbook.h"
#include "workbook_fixtures.h"

namespace tvk {
namespace {

using test::FixturePath;
using Code = WorkbookError::Code;

// The same call list from four programs: each must read the same way.
class CallListFile : public testing::TestWithParam<const char*> {};

TEST_P(CallListFile, ReadsTheCallListAsWritten) {
    auto book = Workbook::Open(FixturePath(GetParam()));
    ASSERT_TRUE(book) << book.error().message;
    EXPECT_EQ(book->SheetName(), "名单");
    EXPECT_EQ(book->LastRow(), 7);
    // The heading row is text, 电话 included.
    EXPECT_EQ(book->Type(0, 1), CellType::kString);
    EXPECT_EQ(book->ReadText(0, 1), "电话");
    // A mobile number typed as a number stays exactly that number.
    EXPECT_EQ(book->Type(1, 1), CellType::kNumber);
    EXPECT_EQ(book->ReadNumber(1, 1), 13800138000.0);
    EXPECT_EQ(book->ReadText(1, 1), "");  // a number cell has no text
    // A row without a number: the cell is empty; the next row keeps its place.
    EXPECT_EQ(book->Type(2, 1), CellType::kEmpty);
    EXPECT_EQ(book->ReadText(3, 0), "王五");
    EXPECT_EQ(book->ReadText(3, 1), "13900139000");
    EXPECT_EQ(book->ReadNumber(3, 1), 0);  // a text cell has no number
    // Statuses and marks in CV and CW.
    EXPECT_EQ(book->ReadNumber(3, 99), -3);
    EXPECT_EQ(book->ReadNumber(4, 99), 2);
    EXPECT_EQ(book->ReadText(4, 100), "已回访");
    EXPECT_EQ(book->ReadText(4, 0), "欧阳娜娜娜娜娜娜");
    EXPECT_EQ(book->ReadNumber(6, 99), 4);
    // A date is the day number Excel keeps for it: 2024-03-01 12:30.
    EXPECT_EQ(book->Type(1, 3), CellType::kNumber);
    EXPECT_NEAR(book->ReadNumber(1, 3), 45352.520833, 1e-6);
    // Merged cells keep their text in the first cell.
    EXPECT_EQ(book->ReadText(0, 5), "合并");
    // Nothing beyond the sheet.
    EXPECT_EQ(book->Type(7, 0), CellType::kEmpty);
    EXPECT_EQ(book->Type(-1, 0), CellType::kEmpty);
}

INSTANTIATE_TEST_SUITE_P(Workbook, CallListFile,
                         testing::Values("list.xlsx", "list.xls", "lo_list.xlsx", "lo_list.xls"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string n = p.param;
                             for (char& c : n) {
                                 if (c == '.')
                                     c = '_';
                             }
                             return n;
                         });

TEST(WorkbookRead, FormulasListTheirLastResult) {
    // LibreOffice saved the results: B6 = B2 + 1 and E2 = B2 * 2.
    for (const char* name : {"lo_list.xlsx", "lo_list.xls"}) {
        auto book = Workbook::Open(FixturePath(name));
        ASSERT_TRUE(book) << name;
        EXPECT_EQ(book->Type(5, 1), CellType::kNumber) << name;
        EXPECT_EQ(book->ReadNumber(5, 1), 13800138001.0) << name;
        EXPECT_EQ(book->ReadNumber(1, 4), 27600276000.0) << name;
    }
    // openpyxl writes formulas no program has calculated yet: no value to list.
    auto fresh = Workbook::Open(FixturePath("list.xlsx"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Type(5, 1), CellType::kEmpty);
    EXPECT_EQ(fresh->ReadText(5, 1), "");
}

TEST(WorkbookRead, CornersOfTheXlsxFormat) {
    auto book = Workbook::Open(FixturePath("special.xlsx"));
    ASSERT_TRUE(book) << book.error().message;
    // Shared strings: a name written in two runs (the phonetic guide is not text), an escape.
    EXPECT_EQ(book->ReadText(0, 0), "姓名");
    EXPECT_EQ(book->ReadText(1, 0), "张三 ");
    EXPECT_EQ(book->ReadText(1, 2), "第一行\r第二行");
    // Row 2's cells have no "r": they are A, B and C in order.
    EXPECT_EQ(book->ReadNumber(1, 1), 13800138000.0);
    // Row 3 has no "r" either and follows row 2; its name is an inline string in two runs.
    EXPECT_EQ(book->ReadText(2, 0), "李四");
    // A formula with a text result is a text cell; a boolean and an error are other cells.
    EXPECT_EQ(book->Type(2, 1), CellType::kString);
    EXPECT_EQ(book->ReadText(2, 1), "13900139000");
    EXPECT_EQ(book->Type(2, 2), CellType::kOther);
    EXPECT_EQ(book->Type(3, 1), CellType::kOther);
    EXPECT_EQ(book->ReadNumber(3, 1), 0);
    EXPECT_EQ(book->ReadText(3, 1), "");
    // A formula's cached number.
    EXPECT_EQ(book->ReadNumber(2, 99), 2);
    EXPECT_EQ(book->ReadNumber(3, 3), 3);
    EXPECT_EQ(book->ReadText(6, 1), "13700137000");
    EXPECT_EQ(book->ReadNumber(6, 99), -3);
    EXPECT_EQ(book->LastRow(), 7);
}

TEST(WorkbookRead, PrefixedElementsReadLikePlainOnes) {
    auto book = Workbook::Open(FixturePath("prefixed.xlsx"));
    ASSERT_TRUE(book) << book.error().message;
    EXPECT_EQ(book->ReadText(0, 0), "钱八");
    EXPECT_EQ(book->ReadNumber(0, 1), 13600136000.0);
    EXPECT_EQ(book->Type(1, 0), CellType::kEmpty);
    EXPECT_EQ(book->ReadText(2, 0), "周九");
    EXPECT_EQ(book->LastRow(), 3);
}

TEST(WorkbookRead, EmptySheetsHaveNoRows) {
    for (const char* name : {"empty.xlsx", "empty.xls"}) {
        auto book = Workbook::Open(FixturePath(name));
        ASSERT_TRUE(book) << name << ": " << book.error().message;
        EXPECT_EQ(book->LastRow(), 0) << name;
        EXPECT_EQ(book->SheetName(), "空") << name;
    }
}

// What the bytes are decides, not the name: a list saved as .xls and renamed .xlsx (or the other
// way round) opens as what it is, is written back in that format, and keeps its name.
TEST(WorkbookRead, TheContentChoosesTheFormatNotTheName) {
    test::TempDir dir;
    EXPECT_EQ(FormatOfContent(test::ReadBytes(FixturePath("list.xls"))), WorkbookFormat::kXls);
    EXPECT_EQ(FormatOfContent(test::ReadBytes(FixturePath("list.xlsx"))), WorkbookFormat::kXlsx);
    EXPECT_EQ(FormatOfContent(test::ReadBytes(FixturePath("not_a_workbook.xls"))), std::nullopt);
    EXPECT_EQ(FormatOfContent(""), std::nullopt);
    struct Case {
        const char* fixture;
        const char* as;
        WorkbookFormat format;
        const char* sameAs;  // the fixture whose cells it holds
    } cases[] = {
        {"list.xlsx", "LIST.XLSX", WorkbookFormat::kXlsx, "list.xlsx"},
        {"xls_named.xlsx", "xls_named.xlsx", WorkbookFormat::kXls, "list.xls"},
        {"xlsx_named.xls", "xlsx_named.xls", WorkbookFormat::kXlsx, "list.xlsx"},
        {"list.xls", "list", WorkbookFormat::kXls, "list.xls"},
    };
    for (const Case& c : cases) {
        const std::string path = test::CopyFixture(dir.path(), c.fixture, c.as);
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book) << c.as << ": " << book.error().message;
        EXPECT_EQ(book->Format(), c.format) << c.as;
        auto same = Workbook::Open(FixturePath(c.sameAs));
        ASSERT_TRUE(same);
        EXPECT_EQ(test::AllCells(*book), test::AllCells(*same)) << c.as;
        ASSERT_TRUE(book->WriteNumber(1, 99, 1));
        ASSERT_TRUE(book->Save(path)) << c.as;
        EXPECT_EQ(FormatOfContent(test::ReadBytes(path)), c.format) << c.as;
        auto again = Workbook::Open(path);
        ASSERT_TRUE(again) << c.as;
        EXPECT_EQ(again->ReadNumber(1, 99), 1) << c.as;
    }
}

// A compound file holding what an encrypted .xlsx holds: the encryption description and the
// encrypted package instead of a zip archive.
std::string MakeEncryptedXlsx(const std::string& path) {
    gsf_init();
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &err);
    GsfOutfile* cf = gsf_outfile_msole_new(sink);
    for (const char* name : {"EncryptionInfo", "EncryptedPackage"}) {
        GsfOutput* s = gsf_outfile_new_child(cf, name, FALSE);
        const std::string junk(600, 'x');
        gsf_output_write(s, junk.size(), reinterpret_cast<const guint8*>(junk.data()));
        gsf_output_close(s);
        g_object_unref(s);
    }
    gsf_output_close(GSF_OUTPUT(cf));
    g_object_unref(cf);
    g_object_unref(sink);
    return path;
}

// The root of a compound file's directory has no siblings; a damaged file may name some anyway.
// libgsf reads them with no parent to keep them and loses them (LeakSanitizer, in the sanitizer
// build, reports the loss); other readers pass over them, and so does this one.
TEST(WorkbookRead, SiblingsOfTheDirectoryRootArePassedOver) {
    std::string bytes = test::ReadBytes(FixturePath("list.xls"));
    const unsigned shift = static_cast<unsigned char>(bytes[30]);
    const uint32_t first =
        static_cast<unsigned char>(bytes[48]) | (static_cast<unsigned char>(bytes[49]) << 8);
    const size_t root = std::max<size_t>(512, size_t{1} << shift) + (size_t{first} << shift);
    ASSERT_EQ(bytes.substr(root, 10), std::string("R\0o\0o\0t\0 \0", 10));
    bytes[root + 72] = 1;  // the right sibling: entry 1, one of the root's own children
    bytes[root + 73] = bytes[root + 74] = bytes[root + 75] = 0;
    auto book = Workbook::FromBytes(bytes, WorkbookFormat::kXls);
    ASSERT_TRUE(book) << book.error().message;
    auto sound = Workbook::Open(FixturePath("list.xls"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(test::AllCells(*book), test::AllCells(*sound));
}

TEST(WorkbookRead, EachKindOfBadFileGetsItsError) {
    test::TempDir dir;
    const std::string encryptedXlsx = MakeEncryptedXlsx(dir.file("encrypted.xlsx"));
    struct Case {
        std::string path;
        Code code;
    } cases[] = {
        {dir.file("missing.xlsx"), Code::kMissing},
        {FixturePath("not_a_workbook.xls"), Code::kNotWorkbook},
        {FixturePath("encrypted.xls"), Code::kEncrypted},
        {encryptedXlsx, Code::kEncrypted},
        {FixturePath("big_row.xlsx"), Code::kTooLarge},
        {FixturePath("lying_size.xlsx"), Code::kTooLarge},
        {FixturePath("zip_bomb.xlsx"), Code::kTooLarge},
        {FixturePath("bad_shared_string.xlsx"), Code::kDamaged},
        {FixturePath("dtd.xlsx"), Code::kDamaged},
        {FixturePath("cyclic_chain.xls"), Code::kDamaged},
        {FixturePath("long_record.xls"), Code::kDamaged},
        // A damaged workbook that crashed the FreeXL library this reader replaced.
        {FixturePath("freexl_crash.xls"), Code::kDamaged},
    };
    for (const Case& c : cases) {
        auto book = Workbook::Open(c.path);
        ASSERT_FALSE(book) << c.path;
        EXPECT_EQ(book.error().code, c.code) << c.path << ": " << book.error().message;
        EXPECT_FALSE(book.error().message.empty());
    }
    // The messages say what is wrong.
    EXPECT_NE(Workbook::Open(FixturePath("not_a_workbook.xls")).error().message.find("neither"),
              std::string::npos);
    EXPECT_NE(Workbook::Open(FixturePath("big_row.xlsx")).error().message.find("1,048,576"),
              std::string::npos);
}

}  // namespace
}  // namespace tvk
