// Writing a status back into a call list: the cell written changes and nothing else does, in
// every kind of file the readers take; a save that fails leaves the file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "support/temp_dir.h"
#include "workbook/shared/compound_file.h"
#include "workbook/workbook.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/substream.h"
#include "workbook/xls/workbook_globals.h"
#include "workbook_fixtures.h"

namespace tvk {
namespace {

using test::CopyFixture;
using test::ReadBytes;
using Code = WorkbookError::Code;

constexpr int kStatus = 99;  // column CV
constexpr int kMark = 100;   // column CW

// Opens, writes a number, saves, and opens again.
Workbook WriteAndReopen(const std::string& path, int row, int col, double value) {
    auto book = Workbook::Open(path);
    EXPECT_TRUE(book) << path << ": " << (book ? "" : book.error().message);
    auto written = book->WriteNumber(row, col, value);
    EXPECT_TRUE(written) << (written ? "" : written.error().message);
    auto saved = book->Save(path);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().message);
    auto again = Workbook::Open(path);
    EXPECT_TRUE(again) << (again ? "" : again.error().message);
    return std::move(*again);
}

struct MarkCase {
    const char* file;
    int row;  // sheet row written (0-based)
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.file << " row " << c.row;
}

class MarkCalled : public testing::TestWithParam<MarkCase> {};

// Marking an entry as called (1 in CV): afterwards that cell reads 1 and every other cell of
// the sheet reads as before; marking it again changes nothing more.
TEST_P(MarkCalled, ChangesThatCellAndNothingElse) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), GetParam().file);
    const std::string original = ReadBytes(path);
    auto before = Workbook::Open(path);
    ASSERT_TRUE(before) << before.error().message;
    test::CellMap expected = test::AllCells(*before);
    expected[{GetParam().row, kStatus}] = "n:1";

    const Workbook after = WriteAndReopen(path, GetParam().row, kStatus, 1);
    EXPECT_EQ(test::AllCells(after), expected);
    EXPECT_EQ(after.SheetName(), before->SheetName());
    EXPECT_EQ(after.LastRow(), std::max(before->LastRow(), GetParam().row + 1));
    EXPECT_TRUE(ReadBytes(path) != original);

    const std::string once = ReadBytes(path);
    const Workbook twice = WriteAndReopen(path, GetParam().row, kStatus, 1);
    EXPECT_EQ(test::AllCells(twice), expected);
    if (after.Format() == WorkbookFormat::kXlsx) {
        // The sheet's XML comes out the same the second time.
        EXPECT_TRUE(test::ZipParts(ReadBytes(path)) == test::ZipParts(once))
            << "the second write changed the file";
    } else {
        EXPECT_TRUE(ReadBytes(path) == once) << "the second write changed the file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Workbook, MarkCalled,
    testing::Values(
        // A row without a status, a status of -3, the last row, a row after the last one.
        MarkCase{"list.xlsx", 1}, MarkCase{"list.xlsx", 3}, MarkCase{"list.xlsx", 6},
        MarkCase{"list.xlsx", 9}, MarkCase{"list.xls", 1}, MarkCase{"list.xls", 3}, MarkCase{"list.xls", 6},
        MarkCase{"list.xls", 9}, MarkCase{"lo_list.xlsx", 1}, MarkCase{"lo_list.xlsx", 6},
        MarkCase{"lo_list.xls", 1}, MarkCase{"lo_list.xls", 3}, MarkCase{"lo_list.xls", 6},
        MarkCase{"lo_list.xls", 40},
        // The formula in CV3, a self-closing row, rows and cells without "r", a missing row.
        MarkCase{"special.xlsx", 2}, MarkCase{"special.xlsx", 5}, MarkCase{"special.xlsx", 1},
        MarkCase{"special.xlsx", 4}, MarkCase{"special.xlsx", 6}, MarkCase{"prefixed.xlsx", 1},
        MarkCase{"prefixed.xlsx", 2}, MarkCase{"empty.xlsx", 0}, MarkCase{"empty.xls", 0},
        MarkCase{"empty.xls", 3}, MarkCase{"shared_formula.xlsx", 2},
        // A row given twice: the status that counts is the one in the second row element.
        MarkCase{"duplicate_rows.xlsx", 1}),
    [](const testing::TestParamInfo<MarkCase>& p) {
        std::string n = std::string(p.param.file) + "_row" + std::to_string(p.param.row);
        for (char& c : n) {
            if (c == '.')
                c = '_';
        }
        return n;
    });

// In an .xlsx only the sheet's part changes; every other part unpacks to the same bytes.
TEST(WorkbookWrite, XlsxKeepsEveryOtherPart) {
    for (const char* name : {"list.xlsx", "lo_list.xlsx", "special.xlsx"}) {
        test::TempDir dir;
        const std::string path = CopyFixture(dir.path(), name);
        const auto before = test::ZipParts(ReadBytes(path));
        WriteAndReopen(path, 1, kStatus, 1);
        const auto after = test::ZipParts(ReadBytes(path));
        ASSERT_EQ(after.size(), before.size()) << name;
        for (const auto& [part, content] : before) {
            ASSERT_TRUE(after.count(part)) << name << " lost " << part;
            if (part == "xl/worksheets/sheet1.xml" ||
                (std::string(name) == "special.xlsx" && part == "xl/calcChain.xml"))
                continue;
            EXPECT_TRUE(after.at(part) == content) << name << ": " << part << " changed";
        }
    }
}

// The cell keeps its style; a new cell goes in column order, its row's span hint and the
// sheet's dimension take it in.
TEST(WorkbookWrite, XlsxCellsKeepTheirStyleAndPlace) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "special.xlsx");
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->WriteNumber(6, kStatus, 1));       // CV7 has style 1
    ASSERT_TRUE(book->WriteNumber(1, 2, 5));             // C2 had a shared string, no "r"
    ASSERT_TRUE(book->WriteNumber(0, kStatus + 2, 7));   // CX1: after every cell of row 1
    ASSERT_TRUE(book->WriteText(3, kMark, " 已回访 "));  // CW4, between D4 and nothing
    ASSERT_TRUE(book->Save(path));
    const std::string xml = test::ZipParts(ReadBytes(path)).at("xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find(R"(<c r="CV7" s="1"><v>1</v></c>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<c r="C2"><v>5</v></c>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<c r="C1" t="inlineStr"><is><t>备注</t></is></c><c r="CX1"><v>7</v></c></row>)"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(<row r="1" spans="1:102">)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<c r="CW4" t="inlineStr"><is><t xml:space="preserve"> 已回访 </t></is></c></row>)"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(<dimension ref="A1:CX7"/>)"), std::string::npos) << xml;
    // The rest of the sheet's XML is as it was: the cells of row 3 and the self-closing row 6.
    EXPECT_NE(xml.find(R"(<c r="B3" t="str"><f>"139"&amp;"00139000"</f><v>13900139000</v></c>)"),
              std::string::npos);
    EXPECT_NE(xml.find(R"(<row r="6"/>)"), std::string::npos);
    auto again = Workbook::Open(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ReadText(3, kMark), " 已回访 ");
    EXPECT_EQ(again->ReadNumber(0, kStatus + 2), 7);
}

// A formula goes with its own cell only, and so does its entry in the calculation chain.
TEST(WorkbookWrite, XlsxFormulaLeavesWithItsCellOnly) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "special.xlsx");
    WriteAndReopen(path, 2, kStatus, 1);
    auto parts = test::ZipParts(ReadBytes(path));
    const std::string& xml = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find(R"(<c r="CV3"><v>1</v></c>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<f>SUM(1,2)</f>"), std::string::npos);
    // D4 relied on CV3's sheet number, which it now carries itself.
    EXPECT_NE(parts.at("xl/calcChain.xml").find(R"(<c i="1" r="D4"/><c r="B3"/>)"), std::string::npos)
        << parts.at("xl/calcChain.xml");
    EXPECT_EQ(parts.at("xl/calcChain.xml").find("CV3"), std::string::npos);

    // The chain's only entry: the chain goes, with its relationship and its content type.
    const std::string only = CopyFixture(dir.path(), "calc_only.xlsx");
    WriteAndReopen(only, 1, kStatus, 1);
    parts = test::ZipParts(ReadBytes(only));
    EXPECT_EQ(parts.count("xl/calcChain.xml"), 0u);
    EXPECT_EQ(parts.at("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(parts.at("[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_NE(parts.at("[Content_Types].xml").find("styles"), std::string::npos) << "other types stay";
}

// The first cell of a shared formula carries the formula of the others: it is left alone.
TEST(WorkbookWrite, SharedFormulaMasterIsRefused) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "shared_formula.xlsx");
    const std::string original = ReadBytes(path);
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->WriteNumber(1, kStatus, 1));
    auto saved = book->Save(path);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, Code::kCellInUse);
    EXPECT_NE(saved.error().message.find("cell CV2 holds a formula"), std::string::npos)
        << saved.error().message;
    EXPECT_TRUE(ReadBytes(path) == original);
    // A cell that only uses the shared formula may be overwritten; the others keep theirs.
    WriteAndReopen(path, 2, kStatus, 1);
    const std::string xml = test::ZipParts(ReadBytes(path)).at("xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find(R"(<f t="shared" ref="CV2:CV4" si="0">B2*0</f>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(<c r="CV4"><f t="shared" si="0"/>)"), std::string::npos);
}

// In an .xls the same holds for the first cell of a shared formula and for the cells of an array
// formula (hand_excel.xls: =1*2 shared by D8:D9, {=7} over B10:C10): each is refused with the
// code that says why, and the file stays as it was; a cell that only uses a shared formula is
// written.
TEST(WorkbookWrite, XlsCellsOtherCellsDependOnAreRefused) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "hand_excel.xls");
    const std::string original = ReadBytes(path);
    for (const auto& [row, col] : {std::pair{7, 3}, std::pair{9, 1}, std::pair{9, 2}}) {
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteNumber(row, col, 1));
        auto saved = book->Save(path);
        ASSERT_FALSE(saved) << row << "," << col;
        EXPECT_EQ(saved.error().code, Code::kCellInUse) << row << "," << col;
        // The message names the cell and what it holds (the log and the command line show it).
        const std::string cell = std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1);
        EXPECT_NE(saved.error().message.find("cell " + cell + " "), std::string::npos)
            << saved.error().message;
        EXPECT_NE(saved.error().message.find("formula"), std::string::npos) << saved.error().message;
        EXPECT_TRUE(ReadBytes(path) == original);
    }
    const Workbook after = WriteAndReopen(path, 8, 3, 5);
    EXPECT_EQ(after.ReadNumber(8, 3), 5);
    EXPECT_EQ(after.ReadNumber(7, 3), 2);
}

// A stream other than the workbook whose sectors break off (damaged_other_stream.xls: lo_list.xls
// with its directory damaged, found by the fuzz target; xlrd gives up on it, libgsf reads the
// workbook) does not stop the mark: it keeps what can be read of it, and every entry its name.
TEST(WorkbookWrite, XlsWithAnotherDamagedStreamIsMarked) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "damaged_other_stream.xls");
    auto before = Workbook::Open(path);
    ASSERT_TRUE(before) << before.error().message;
    test::CellMap expected = test::AllCells(*before);
    expected[{3, kStatus}] = "n:1";
    const std::string original = ReadBytes(path);
    const Workbook after = WriteAndReopen(path, 3, kStatus, 1);
    EXPECT_EQ(test::AllCells(after), expected);
    auto oldFile = CompoundFile::Open(original);
    const std::string written = ReadBytes(path);
    auto newFile = CompoundFile::Open(written);
    ASSERT_TRUE(oldFile && newFile);
    EXPECT_EQ((*newFile)->RootNames(), (*oldFile)->RootNames());
}

// An Excel 5/95 workbook is written in its own layout: a row far below the others gets a row
// block of its own, listed in the Excel 5 Index record (rows in 16 bits, the DBCell positions
// from byte 12), and the sheet's Excel 5 Dimensions record takes it in.
TEST(WorkbookWrite, Excel5KeepsItsLayout) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "hand_biff5.xls");
    const Workbook after = WriteAndReopen(path, 100, kStatus, 1);
    EXPECT_EQ(after.ReadText(35, 0), "赵六");
    const std::string file = ReadBytes(path);
    auto cf = CompoundFile::Open(file);
    ASSERT_TRUE(cf);
    EXPECT_EQ((*cf)->RootNames(), std::vector<std::string>{"Book"});
    const std::string stream = **(*cf)->ReadStream("Book", 1 << 24);
    auto globals = biff::ReadGlobals(stream);
    ASSERT_TRUE(globals);
    EXPECT_FALSE(globals->biff8);
    auto records = biff::ReadSubstream(stream, globals->sheets[0].streamPos);
    ASSERT_TRUE(records);
    std::set<uint32_t> dbCells;
    std::vector<uint32_t> listed;
    for (const biff::Record& r : *records) {
        if (r.type == biff::kDbCell)
            dbCells.insert(r.pos);
        if (r.type == biff::kIndex) {
            EXPECT_EQ(biff::U16(r.data, 4), 0);    // the first row with cells
            EXPECT_EQ(biff::U16(r.data, 6), 101);  // one past the last
            for (size_t k = 12; k + 4 <= r.data.size(); k += 4)
                listed.push_back(biff::U32(r.data, k));
        }
        if (r.type == biff::kDimensions) {
            ASSERT_EQ(r.data.size(), 10u);
            EXPECT_EQ(biff::U16(r.data, 2), 101);
            EXPECT_EQ(biff::U16(r.data, 6), kMark + 1);
        }
    }
    EXPECT_EQ(listed.size(), 3u);  // rows 0-31, 32-63, 96-127
    EXPECT_EQ(std::set<uint32_t>(listed.begin(), listed.end()), dbCells);
}

// In an .xls every other stream of the compound file, every record of the globals but the
// sheet positions, and every record of the other sheets but their Index stay as they were.
TEST(WorkbookWrite, XlsKeepsEveryOtherStreamAndSheet) {
    for (const char* name : {"list.xls", "lo_list.xls"}) {
        test::TempDir dir;
        const std::string path = CopyFixture(dir.path(), name);
        const std::string before = ReadBytes(path);
        WriteAndReopen(path, 1, kStatus, 1);
        const std::string after = ReadBytes(path);
        auto oldFile = CompoundFile::Open(before), newFile = CompoundFile::Open(after);
        ASSERT_TRUE(oldFile && newFile);
        ASSERT_EQ((*newFile)->RootNames(), (*oldFile)->RootNames());
        for (const std::string& stream : (*oldFile)->RootNames()) {
            if (stream == "Workbook")
                continue;
            EXPECT_TRUE(**(*newFile)->ReadStream(stream, 1 << 20) ==
                        **(*oldFile)->ReadStream(stream, 1 << 20))
                << name << ": " << stream << " changed";
        }
        const std::string oldStream = **(*oldFile)->ReadStream("Workbook", 1 << 24);
        const std::string newStream = **(*newFile)->ReadStream("Workbook", 1 << 24);
        auto oldGlobals = biff::ReadGlobals(oldStream), newGlobals = biff::ReadGlobals(newStream);
        ASSERT_TRUE(oldGlobals && newGlobals);
        ASSERT_EQ(newGlobals->sheets.size(), 2u);
        auto records = [](const std::string& s, uint32_t pos, bool skipIndex) {
            std::vector<std::pair<uint16_t, std::string>> out;
            const auto substream = biff::ReadSubstream(s, pos);
            if (!substream)
                return out;
            for (const auto& r : *substream) {
                if (!(skipIndex && r.type == biff::kIndex) && r.type != biff::kBoundSheet)
                    out.emplace_back(r.type, std::string(r.data));
            }
            return out;
        };
        EXPECT_TRUE(records(newStream, 0, false) == records(oldStream, 0, false))
            << name << ": globals changed";
        EXPECT_TRUE(records(newStream, newGlobals->sheets[1].streamPos, true) ==
                    records(oldStream, oldGlobals->sheets[1].streamPos, true))
            << name << ": the second sheet changed";
        EXPECT_EQ(newGlobals->sheets[1].name, "备用");
    }
}

TEST(WorkbookWrite, TextsGoBackAsTexts) {
    for (const char* name : {"list.xlsx", "list.xls"}) {
        test::TempDir dir;
        const std::string path = CopyFixture(dir.path(), name);
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteText(1, kMark, "已回访 <a&b>"));
        ASSERT_TRUE(book->WriteText(4, kMark, "改过"));
        EXPECT_EQ(book->ReadText(1, kMark), "已回访 <a&b>");  // at once, before the save
        ASSERT_TRUE(book->Save(path));
        auto again = Workbook::Open(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->ReadText(1, kMark), "已回访 <a&b>") << name;
        EXPECT_EQ(again->ReadText(4, kMark), "改过") << name;
        EXPECT_EQ(again->ReadText(4, 0), "欧阳娜娜娜娜娜娜") << name;
    }
}

TEST(WorkbookWrite, CellsOutsideTheSheetAreRefused) {
    test::TempDir dir;
    auto xls = Workbook::Open(CopyFixture(dir.path(), "list.xls"));
    ASSERT_TRUE(xls);
    EXPECT_EQ(xls->WriteNumber(65536, 0, 1).error().code, Code::kTooLarge);
    EXPECT_EQ(xls->WriteNumber(0, 256, 1).error().code, Code::kTooLarge);
    EXPECT_EQ(xls->WriteNumber(-1, 0, 1).error().code, Code::kUnsupported);
    auto xlsx = Workbook::Open(CopyFixture(dir.path(), "list.xlsx"));
    ASSERT_TRUE(xlsx);
    EXPECT_EQ(xlsx->WriteNumber(1048576, 0, 1).error().code, Code::kTooLarge);
    EXPECT_TRUE(xlsx->WriteNumber(1048575, 16383, 1));
}

// ---- saving ------------------------------------------------------------------------------------

// Nothing but the workbook in its folder: no temporary file is left behind.
void ExpectAlone(const test::TempDir& dir, const std::string& name) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
}

// A file size limit makes every write of the new file fail (also for root, for whom file
// modes mean nothing); SIGXFSZ is ignored so that the write reports EFBIG instead.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

TEST(WorkbookSave, AFailedWriteLeavesTheFileAsItWas) {
    for (const char* name : {"list.xlsx", "list.xls"}) {
        test::TempDir dir;
        const std::string path = CopyFixture(dir.path(), name);
        const std::string original = ReadBytes(path);
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteNumber(1, kStatus, 1));
        WorkbookStatus saved = Done{};
        {
            FileSizeLimit limit(1024);
            saved = book->Save(path);
        }
        ASSERT_FALSE(saved) << name;
        EXPECT_EQ(saved.error().code, Code::kSaveFailed);
        EXPECT_TRUE(ReadBytes(path) == original) << name << " changed";
        ExpectAlone(dir, name);
        // Once the limit is gone the same book saves.
        EXPECT_TRUE(book->Save(path));
        ExpectAlone(dir, name);
    }
}

TEST(WorkbookSave, ReadOnlyAndVanishedFilesAreNotWritten) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "list.xlsx");
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->WriteNumber(1, kStatus, 1));
    const std::string original = ReadBytes(path);
    ::chmod(path.c_str(), 0444);
    auto saved = book->Save(path);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, Code::kReadOnly);
    EXPECT_TRUE(ReadBytes(path) == original);
    ExpectAlone(dir, "list.xlsx");

    std::filesystem::remove(path);
    saved = book->Save(path);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, Code::kMissing);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WorkbookSave, KeepsPermissionsAndLinks) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "list.xls");
    ::chmod(path.c_str(), 0640);
    const std::string link = dir.file("link.xls");
    std::filesystem::create_symlink(path, link);
    WriteAndReopen(link, 1, kStatus, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ReadNumber(1, kStatus), 1);
}

// Another program that has the file open keeps its old copy; the write still works (nothing on
// Linux locks a file against it).
TEST(WorkbookSave, WorksWhileAnotherProgramHasTheFileOpen) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "list.xlsx");
    const std::string original = ReadBytes(path);
    std::ifstream holder(path, std::ios::binary);
    ASSERT_TRUE(holder.is_open());
    WriteAndReopen(path, 1, kStatus, 1);
    std::ostringstream seen;
    seen << holder.rdbuf();
    EXPECT_TRUE(seen.str() == original);
}

// Another program saved the file after it was read: the old content must not come back over its
// save. Each way a save shows is refused (a new file renamed into place, the same file rewritten
// longer, rewritten with the same size), and the file keeps what the other program wrote.
TEST(WorkbookSave, AnotherProgramsSaveIsNotUndone) {
    enum How { kRenamedIn, kRewrittenLonger, kSameSizeLater };
    for (How how : {kRenamedIn, kRewrittenLonger, kSameSizeLater}) {
        test::TempDir dir;
        const std::string path = CopyFixture(dir.path(), "list.xlsx");
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteNumber(1, kStatus, 1));
        std::string theirs = ReadBytes(path);
        if (how == kRenamedIn) {
            const std::string other = dir.file("other.tmp");
            test::WriteBytes(other, theirs + "their save");
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
            theirs += "their save";
        } else if (how == kRewrittenLonger) {
            theirs += "their save";
            test::WriteBytes(path, theirs);
        } else {
            // The same bytes written again a moment later: only the time shows it.
            timespec earlier[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), earlier, 0), 0);
            book = Workbook::Open(path);
            ASSERT_TRUE(book);
            ASSERT_TRUE(book->WriteNumber(1, kStatus, 1));
            test::WriteBytes(path, theirs);
        }
        auto saved = book->Save(path);
        ASSERT_FALSE(saved) << how;
        EXPECT_EQ(saved.error().code, Code::kChanged) << how;
        EXPECT_TRUE(ReadBytes(path) == theirs) << how;
    }
}

// LibreOffice keeps ".~lock.NAME#" beside a file it has open, Excel and WPS "~$NAME": while
// either lies there the file is not written; a lock of another file does not count.
TEST(WorkbookSave, NotWhileAnOfficeProgramHasTheFileOpen) {
    for (const char* lock : {".~lock.list.xlsx#", "~$list.xlsx"}) {
        test::TempDir dir;
        const std::string path = CopyFixture(dir.path(), "list.xlsx");
        const std::string original = ReadBytes(path);
        test::WriteBytes(dir.file(".~lock.other.xlsx#"), "x");
        test::WriteBytes(dir.file(lock),
                         ",someone,host,01.01.2026 10:00,file:///home/someone/.config/libreoffice/4;");
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteNumber(1, kStatus, 1));
        auto saved = book->Save(path);
        ASSERT_FALSE(saved) << lock;
        EXPECT_EQ(saved.error().code, Code::kOpenElsewhere) << lock;
        EXPECT_NE(saved.error().message.find(lock), std::string::npos) << saved.error().message;
        EXPECT_TRUE(ReadBytes(path) == original) << lock;
        std::filesystem::remove(dir.file(lock));
        EXPECT_TRUE(book->Save(path)) << lock;
    }
}

// Extended attributes, POSIX ACLs (kept as the attribute system.posix_acl_access) included, stay
// with the file. Hard links cannot: the path names the new file, other names the old one.
TEST(WorkbookSave, KeepsExtendedAttributesAndAcls) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "list.xls");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "crm", 3, 0), 0) << std::strerror(errno);
    // user::rw- user:65534:rw- group::r-- mask::rw- other::---, as setfacl writes it.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFF},
                             {0x02, 6, 65534},
                             {0x04, 4, 0xFFFFFFFF},
                             {0x10, 6, 0xFFFFFFFF},
                             {0x20, 0, 0xFFFFFFFF}};
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    const bool acls = ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    WriteAndReopen(path, 1, kStatus, 1);
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), "user.origin", value, sizeof value);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(value, 3), "crm");
    if (acls) {
        const ssize_t m = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
        ASSERT_GT(m, 0);
        EXPECT_EQ(std::string(value, static_cast<size_t>(m)), acl);
    }
}

// A folder we may not write to: the file itself may be writable, but no new file can be made
// beside it, and the error says so. Run as another user, since root may write anywhere.
TEST(WorkbookSave, AFolderThatCannotBeWrittenIsNamed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "list.xlsx");
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.pathText().c_str(), 0755);
    const std::string original = ReadBytes(path);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        auto book = Workbook::Open(path);
        if (!book)
            ::_exit(101);
        if (!book->WriteNumber(1, kStatus, 1))
            ::_exit(102);
        auto saved = book->Save(path);
        ::_exit(saved ? 0 : 10 + static_cast<int>(saved.error().code));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10 + static_cast<int>(Code::kFolderReadOnly));
    EXPECT_TRUE(ReadBytes(path) == original);
}

// Only a regular file is opened: a FIFO (whose open() would wait for a writer, as a stuck mount
// waits) and a folder are refused at once.
TEST(WorkbookOpen, OnlyRegularFilesAndWithoutWaiting) {
    test::TempDir dir;
    const std::string fifo = dir.file("list.xlsx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> returned{false};
    WorkbookResult<Workbook> opened = MakeError(Code::kMissing, "not yet");
    std::thread reader([&] {
        opened = Workbook::Open(fifo);
        returned = true;
    });
    for (int i = 0; i < 500 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool inTime = returned;
    if (!inTime)  // a writer lets the reader go, so that the test ends
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    reader.join();
    EXPECT_TRUE(inTime) << "Open() waited on a FIFO";
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, Code::kNotWorkbook);
    EXPECT_NE(opened.error().message.find("not a regular file"), std::string::npos) << opened.error().message;
    auto folder = Workbook::Open(dir.pathText());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, Code::kNotWorkbook);
}

}  // namespace
}  // namespace tvk
