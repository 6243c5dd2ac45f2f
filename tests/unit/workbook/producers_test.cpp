// Workbooks from independent producers (Spreadsheet::WriteExcel, xlwt, xlsxwriter, openpyxl,
// LibreOffice, Gnumeric, and record layouts built by hand; tests/fixtures/workbook/producers.py
// makes them): each reads with the cells that xlrd (.xls) or openpyxl (.xlsx) read from it,
// recorded in expected_cells.txt (where LibreOffice reads a cell otherwise, either reading
// will do); and each can be marked, after which the independent reader, run now, sees exactly
// the marks and every other cell as before, and so does LibreOffice (read_cells_libreoffice.py).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"
#include "workbook/workbook.h"
#include "workbook_fixtures.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;
using test::CellMap;

constexpr int kStatus = 99;  // column CV
constexpr int kMark = 100;   // column CW
const char* const kMarkText = "已联系";

// A workbook's first sheet as read_cells.py prints it.
struct Reading {
    std::string file;
    std::string sheet;
    int rows = 0;
    CellMap cells;
    CellMap libreOffice;  // cells LibreOffice reads otherwise ("-": no value)
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    if (!line.empty() && line.back() == '\t')
        out.emplace_back();
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// A cell as test::AllCells writes it.
std::string CellText(const std::vector<std::string>& f, size_t at) {
    const std::string& kind = f.at(at);
    if (kind == "n") {
        std::ostringstream n;
        n.precision(17);
        n << std::strtod(f.at(at + 1).c_str(), nullptr);
        return "n:" + n.str();
    }
    if (kind == "s")
        return "s:" + Unescape(f.size() > at + 1 ? f[at + 1] : "");
    return kind == "o" ? "o" : "-";
}

std::vector<Reading> Parse(std::istream& in) {
    std::vector<Reading> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("= ", 0) == 0) {
            const auto f = Split(line.substr(2));
            Reading r;
            r.file = f.at(0);
            r.sheet = Unescape(f.at(1));
            r.rows = std::stoi(f.at(2));
            out.push_back(std::move(r));
            continue;
        }
        const auto f = Split(line);
        if (out.empty()) {
            ADD_FAILURE() << "a cell before the first file: " << line;
        } else if (f[0] == "~") {
            out.back().libreOffice[{std::stoi(f.at(1)), std::stoi(f.at(2))}] = CellText(f, 3);
        } else {
            out.back().cells[{std::stoi(f.at(0)), std::stoi(f.at(1))}] = CellText(f, 2);
        }
    }
    return out;
}

const std::vector<Reading>& Expected() {
    static const std::vector<Reading> expected = [] {
        std::ifstream in(test::FixturePath("expected_cells.txt"));
        return Parse(in);
    }();
    return expected;
}

// The readings a reader script prints, run now on `args` naming `files` files.
std::vector<Reading> RunReader(const std::string& script, const std::vector<std::string>& args,
                               size_t files) {
    std::string command = std::string(TVK_PYTHON) + " " + test::FixturePath(script);
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buf[4096];
    for (size_t n; pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        output.append(buf, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << output;
    std::istringstream in(output);
    auto readings = Parse(in);
    EXPECT_EQ(readings.size(), files) << script << " printed: " << output;
    return readings;
}

// The independent reader's view of a file, now.
Reading ReadIndependently(const std::string& path) {
    auto readings = RunReader("read_cells.py", {path}, 1);
    return readings.size() == 1 ? readings[0] : Reading{};
}

// A call list marked as after a dial: a status in CV and a text in CW of the first entry's row.
struct Marks {
    int row = 0;
    std::string text = kMarkText;
};

Marks FirstMarks(const Reading& want) {
    return {want.rows > 1 ? 1 : 0, kMarkText};
}

WorkbookStatus WriteMarks(const std::string& path, const Marks& m) {
    auto book = Workbook::Open(path);
    if (!book)
        return WorkbookStatus(book.error());
    if (auto w = book->WriteNumber(m.row, kStatus, 1); !w)
        return w;
    if (auto w = book->WriteText(m.row, kMark, m.text); !w)
        return w;
    return book->Save(path);
}

// Two files refuse the first marks, and say why. An Excel 5 workbook keeps its texts in one code
// page, and this one's has no Chinese: it takes a text it can hold. CV2 holds the first cell of a
// shared formula: the next row is marked. Any other refusal is a fault.
std::optional<Marks> MarksAfterRefusal(const std::string& file, WorkbookError::Code code, Marks m) {
    if (file == "gn_biff5_latin.xls" && code == Code::kUnsupported) {
        m.text = "called";
        return m;
    }
    if (file == "shared_formula.xlsx" && code == Code::kCellInUse) {
        ++m.row;
        return m;
    }
    return std::nullopt;
}

class ProducerFile : public testing::TestWithParam<std::string> {
  protected:
    const Reading& expected() const {
        for (const Reading& r : Expected()) {
            if (r.file == GetParam())
                return r;
        }
        throw std::runtime_error("no reading of " + GetParam());
    }
};

TEST_P(ProducerFile, ReadsAsTheIndependentReadersDo) {
    const Reading& want = expected();
    auto book = Workbook::Open(test::FixturePath(GetParam()));
    ASSERT_TRUE(book) << book.error().message;
    EXPECT_EQ(book->SheetName(), want.sheet);
    EXPECT_EQ(book->LastRow(), want.rows);
    const CellMap ours = test::AllCells(*book, 256);
    std::set<std::pair<int, int>> places;
    for (const auto* map : {&ours, &want.cells, &want.libreOffice}) {
        for (const auto& [at, value] : *map)
            places.insert(at);
    }
    for (const auto& at : places) {
        const auto mine = ours.count(at) ? ours.at(at) : "-";
        const auto reference = want.cells.count(at) ? want.cells.at(at) : "-";
        if (mine == reference)
            continue;
        EXPECT_TRUE(want.libreOffice.count(at) && want.libreOffice.at(at) == mine)
            << "row " << at.first << ", column " << at.second << ": we read " << mine << ", the reference "
            << reference;
    }
}

// Marking a call list: our reader and the independent one see the marks and nothing else changed.
TEST_P(ProducerFile, MarksReadBackInAnIndependentReader) {
    const Reading& want = expected();
    test::TempDir dir;
    const std::string path = test::CopyFixture(dir.path(), GetParam());
    const std::string original = test::ReadBytes(path);
    Marks marks = FirstMarks(want);
    auto before = Workbook::Open(path);
    ASSERT_TRUE(before) << before.error().message;
    auto saved = WriteMarks(path, marks);
    if (!saved) {
        const auto other = MarksAfterRefusal(GetParam(), saved.error().code, marks);
        ASSERT_TRUE(other) << saved.error().message;
        EXPECT_TRUE(test::ReadBytes(path) == original);
        marks = *other;
        saved = WriteMarks(path, marks);
    }
    ASSERT_TRUE(saved) << saved.error().message;
    const int row = marks.row;

    // Our own reader: the marks and nothing else changed.
    CellMap expected = test::AllCells(*before, 256);
    expected[{row, kStatus}] = "n:1";
    expected[{row, kMark}] = "s:" + marks.text;
    auto again = Workbook::Open(path);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(test::AllCells(*again, 256), expected);

    // The independent reader: what it read before, and the marks.
    Reading now = ReadIndependently(path);
    CellMap independent = want.cells;
    independent[{row, kStatus}] = "n:1";
    independent[{row, kMark}] = "s:" + marks.text;
    EXPECT_EQ(now.sheet, want.sheet);
    EXPECT_EQ(now.rows, std::max(want.rows, row + 1));
    EXPECT_EQ(now.cells, independent);
}

std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const Reading& r : Expected())
        files.push_back(r.file);
    return files;
}

INSTANTIATE_TEST_SUITE_P(Workbook, ProducerFile, testing::ValuesIn(Files()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param;
                             for (char& c : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return n;
                         });

TEST(ProducerFiles, EveryProducerIsThere) {
    // The list is the file's: a fixture dropped from it would go untested without a word.
    std::set<std::string> files;
    for (const Reading& r : Expected())
        files.insert(r.file);
    for (const char* name :
         {"we_list.xls", "we_chart.xls", "xlwt_long_sst.xls", "lo_chart.xls", "gn_list.xls",
          "gn_biff5_gbk.xls", "gn_biff5_latin.xls", "hand_excel.xls", "hand_biff5.xls", "xw_list.xlsx",
          "list.xls", "lo_list.xls", "list.xlsx", "lo_list.xlsx"})
        EXPECT_TRUE(files.count(name)) << name;
}

// LibreOffice, run now, reads every marked file as it read the file before, but for the marks
// (one LibreOffice for all the files: it takes a few seconds to start).
TEST(ProducerFiles, LibreOfficeReadsTheMarkedFiles) {
    test::TempDir dir;
    std::vector<std::string> args;
    std::vector<Marks> marks;
    for (const Reading& want : Expected()) {
        const std::string before = test::CopyFixture(dir.path(), want.file, "before_" + want.file);
        const std::string after = test::CopyFixture(dir.path(), want.file, "after_" + want.file);
        Marks m = FirstMarks(want);
        auto saved = WriteMarks(after, m);
        if (!saved) {
            const auto other = MarksAfterRefusal(want.file, saved.error().code, m);
            ASSERT_TRUE(other) << want.file << ": " << saved.error().message;
            m = *other;
            saved = WriteMarks(after, m);
        }
        ASSERT_TRUE(saved) << want.file << ": " << saved.error().message;
        marks.push_back(m);
        for (const std::string& path : {before, after}) {
            args.push_back(want.sheet);
            args.push_back(path);
        }
    }
    const auto readings = RunReader("read_cells_libreoffice.py", args, 2 * marks.size());
    ASSERT_EQ(readings.size(), 2 * marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        const Reading& before = readings[2 * i];
        const Reading& after = readings[2 * i + 1];
        CellMap expected = before.cells;
        expected[{marks[i].row, kStatus}] = "n:1";
        expected[{marks[i].row, kMark}] = "s:" + marks[i].text;
        EXPECT_EQ(after.cells, expected) << after.file;
    }
}

}  // namespace
}  // namespace tvk
