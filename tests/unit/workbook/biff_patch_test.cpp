// The .xls record patcher on workbook streams built record by record here, so each kind of
// cell record the write meets is there on purpose, and a checker that follows every stream
// position the format keeps (sheet positions, Index, DBCell, row ranges, dimensions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "workbook/shared/compound_file.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"
#include "workbook/xls/cell_records.h"
#include "workbook/xls/substream.h"
#include "workbook/xls/workbook_globals.h"
#include "workbook/xls/xls_writer.h"
#include "workbook_fixtures.h"

namespace tvk {
namespace {

using namespace biff;
using Code = WorkbookError::Code;

std::string Data(std::initializer_list<int> u16s) {
    std::string d;
    for (int v : u16s)
        AppendU16(d, static_cast<uint16_t>(v));
    return d;
}

std::string NumberData(int row, int col, int xf, double v) {
    std::string d = Data({row, col, xf});
    char b[8];
    std::memcpy(b, &v, 8);
    d.append(b, 8);
    return d;
}

// RK of a small integer.
uint32_t Rk(int v) {
    return (static_cast<uint32_t>(v) << 2) | 2;
}

std::string RowData(int row, int first, int pastLast) {
    return Data({row, first, pastLast, 0xFF, 0, 0, 0x0100, 0x000F});
}

// A workbook stream: globals with two BoundSheets, then sheet 1 with the cells given, then a
// small sheet 2 with its own Index and DBCell. Positions are filled in as Excel fills them.
struct StreamBuilder {
    // Sheet 1's cell table: Row records, then cells, for one block (rows < 32 apart).
    std::vector<std::pair<uint16_t, std::string>> sheet1Cells;
    std::vector<std::pair<int, std::string>> sheet1Rows;  // row, Row data

    std::string Build() const {
        std::string out;
        auto add = [&](uint16_t type, const std::string& data) {
            const size_t at = out.size();
            out += MakeRecord(type, data);
            return at;
        };
        add(kBof, Data({0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 0x0006, 0}));
        auto sheetEntry = [&](const std::string& name) {
            std::string d(4, '\0');
            d.push_back(0);  // visible
            d.push_back(0);  // worksheet
            d.push_back(static_cast<char>(name.size()));
            d.push_back(0);  // 8-bit characters
            d += name;
            return add(kBoundSheet, d);
        };
        const size_t bound1 = sheetEntry("one"), bound2 = sheetEntry("two");
        add(kEof, "");

        // Sheet 1.
        const size_t sheet1 = add(kBof, Data({0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0, 0x0006, 0}));
        const size_t index1 = add(kIndex, std::string(16 + 4, '\0'));
        const size_t defCol1 = add(kDefColWidth, Data({8}));
        add(kDimensions, std::string(4, '\0') + std::string("\x02\0\0\0", 4) + Data({0, 101, 0}));
        const size_t firstRow = out.size();
        std::vector<size_t> rowPos;
        for (const auto& [row, data] : sheet1Rows)
            rowPos.push_back(add(kRow, data));
        std::map<int, size_t> firstCell;
        for (const auto& [type, data] : sheet1Cells) {
            const size_t at = add(type, data);
            if (IsRowCell(type))
                firstCell.emplace(U16(data, 0), at);
        }
        const size_t db1 = out.size();
        std::string db;
        AppendU32(db, static_cast<uint32_t>(db1 - firstRow));
        size_t prev = firstRow + 20;
        for (const auto& [row, data] : sheet1Rows) {
            const size_t at = firstCell.count(row) ? firstCell[row] : prev;
            AppendU16(db, static_cast<uint16_t>(at - prev));
            prev = at;
        }
        add(kDbCell, db);
        add(0x023E, std::string(18, '\0'));  // Window2
        add(kEof, "");

        // Sheet 2.
        const size_t sheet2 = add(kBof, Data({0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0, 0x0006, 0}));
        const size_t index2 = add(kIndex, std::string(16 + 4, '\0'));
        const size_t defCol2 = add(kDefColWidth, Data({8}));
        add(kDimensions, std::string(4, '\0') + std::string("\x01\0\0\0", 4) + Data({0, 1, 0}));
        const size_t row2 = add(kRow, RowData(0, 0, 1));
        add(kNumber, NumberData(0, 0, 15, 42));
        const size_t db2 = out.size();
        std::string d2;
        AppendU32(d2, static_cast<uint32_t>(db2 - row2));
        AppendU16(d2, 0);
        add(kDbCell, d2);
        add(kEof, "");

        PutU32(out, bound1 + 4, static_cast<uint32_t>(sheet1));
        PutU32(out, bound2 + 4, static_cast<uint32_t>(sheet2));
        auto fillIndex = [&](size_t at, uint32_t rwMac, size_t defCol, size_t dbcell) {
            PutU32(out, at + 4 + 8, rwMac);
            PutU32(out, at + 4 + 12, static_cast<uint32_t>(defCol));
            PutU32(out, at + 4 + 16, static_cast<uint32_t>(dbcell));
        };
        fillIndex(index1, 2, defCol1, db1);
        fillIndex(index2, 1, defCol2, db2);
        return out;
    }

    static bool IsRowCell(uint16_t type) {
        return type == kNumber || type == kRk || type == kMulRk || type == kMulBlank || type == kBlank ||
               type == kFormula || type == kLabelSst || type == kLabel || type == kBoolErr;
    }
};

// Follows every position the stream keeps and checks it lands where it should. Returns the
// cells of the first sheet: (row, col) -> record type.
std::map<std::pair<int, int>, uint16_t> CheckStream(const std::string& s) {
    std::map<std::pair<int, int>, uint16_t> cells;
    auto globals = ReadGlobals(s);
    EXPECT_TRUE(globals);
    if (!globals)
        return cells;
    for (size_t n = 0; n < globals->sheets.size(); ++n) {
        const SheetEntry& sheet = globals->sheets[n];
        auto records = ReadSubstream(s, sheet.streamPos);
        EXPECT_TRUE(records) << "sheet " << n;
        if (!records)
            continue;
        std::map<uint32_t, const Record*> at;
        for (const Record& r : *records)
            at[r.pos] = &r;
        auto typeAt = [&](uint32_t pos) -> int { return at.count(pos) ? at[pos]->type : -1; };
        std::map<int, std::pair<int, int>> rowRange;  // Row records: first, past last
        std::map<int, std::pair<int, int>> actual;    // cells seen
        uint32_t r0 = UINT32_MAX, r1 = 0, c0 = UINT32_MAX, c1 = 0;
        const Record* dims = nullptr;
        for (const Record& r : *records) {
            if (r.type == kRow) {
                rowRange[U16(r.data, 0)] = {U16(r.data, 2), U16(r.data, 4)};
            } else if (r.type == kDimensions) {
                dims = &r;
            } else if (StreamBuilder::IsRowCell(r.type)) {
                const int row = U16(r.data, 0), first = U16(r.data, 2);
                const int last =
                    (r.type == kMulRk || r.type == kMulBlank) ? U16(r.data, r.data.size() - 2) : first;
                auto& a = actual.try_emplace(row, first, last + 1).first->second;
                a = {std::min(a.first, first), std::max(a.second, last + 1)};
                r0 = std::min<uint32_t>(r0, row), r1 = std::max<uint32_t>(r1, row + 1);
                c0 = std::min<uint32_t>(c0, first), c1 = std::max<uint32_t>(c1, last + 1);
                if (n == 0) {
                    for (int c = first; c <= last; ++c)
                        cells[{row, c}] = r.type;
                }
            } else if (r.type == kIndex) {
                const uint32_t ibXf = U32(r.data, 12);
                if (ibXf) {
                    EXPECT_EQ(typeAt(ibXf), kDefColWidth) << "sheet " << n;
                }
                for (size_t k = 16; k + 4 <= r.data.size(); k += 4)
                    EXPECT_EQ(typeAt(U32(r.data, k)), kDbCell)
                        << "sheet " << n << " Index entry " << (k - 16) / 4;
            } else if (r.type == kDbCell) {
                const uint32_t firstRow = r.pos - U32(r.data, 0);
                EXPECT_EQ(typeAt(firstRow), kRow) << "sheet " << n << " DBCell at " << r.pos;
                uint32_t pos = firstRow + 20;
                uint32_t rowAt = firstRow;
                for (size_t k = 4; k + 2 <= r.data.size(); k += 2, rowAt += 20) {
                    pos += U16(r.data, k);
                    if (typeAt(rowAt) != kRow)
                        break;
                    const int row = U16(at[rowAt]->data, 0);
                    if (actual.count(row)) {
                        EXPECT_TRUE(at.count(pos) && StreamBuilder::IsRowCell(at[pos]->type) &&
                                    U16(at[pos]->data, 0) == row)
                            << "sheet " << n << ": the DBCell offset of row " << row
                            << " misses its first cell";
                    }
                }
            }
        }
        for (const auto& [row, range] : actual) {
            if (rowRange.count(row)) {
                EXPECT_LE(rowRange[row].first, range.first) << "row " << row;
                EXPECT_GE(rowRange[row].second, range.second) << "row " << row;
            }
        }
        if (dims && r1 > 0) {
            EXPECT_LE(U32(dims->data, 0), r0);
            EXPECT_GE(U32(dims->data, 4), r1);
            EXPECT_LE(U16(dims->data, 8), c0);
            EXPECT_GE(U16(dims->data, 10), c1);
        }
    }
    return cells;
}

// Row 0: A1 a number, CU..CW (98..100) one MulRk. Row 1: B2 a formula with a text result, D2..F2
// one MulBlank.
StreamBuilder Sample() {
    StreamBuilder b;
    b.sheet1Rows = {{0, RowData(0, 0, 101)}, {1, RowData(1, 1, 6)}};
    std::string mulRk = Data({0, 98});
    for (int k = 0; k < 3; ++k) {
        AppendU16(mulRk, static_cast<uint16_t>(20 + k));  // a format of its own per cell
        AppendU32(mulRk, Rk(7 + k));
    }
    AppendU16(mulRk, 100);
    std::string formula = NumberData(1, 1, 15, 0);
    formula[6] = 0;  // a text result: the String record follows
    formula[12] = '\xFF';
    formula[13] = '\xFF';
    formula += Data({0, 0, 0, 0, 0});  // flags, chn, an empty formula
    std::string str;
    AppendU16(str, 3);
    str.push_back(0);
    str += "abc";
    b.sheet1Cells = {{kNumber, NumberData(0, 0, 15, 1)},
                     {kMulRk, mulRk},
                     {kFormula, formula},
                     {kString, str},
                     {kMulBlank, Data({1, 3, 30, 31, 32, 5})}};
    return b;
}

// The records of sheet `index` of a stream (views into `stream`).
std::vector<Record> SheetRecords(const std::string& stream, size_t index) {
    const auto globals = ReadGlobals(stream);
    if (!globals || globals->sheets.size() <= index)
        return {};
    auto records = ReadSubstream(stream, globals->sheets[index].streamPos);
    return records ? std::move(*records) : std::vector<Record>{};
}

WorkbookResult<std::string> Patch(const std::string& stream, std::vector<CellWrite> writes) {
    return PatchWorkbookStream(stream, writes);
}

CellWrite Number(uint32_t row, uint32_t col, double v) {
    CellWrite w;
    w.row = row;
    w.col = col;
    w.number = v;
    return w;
}

TEST(BiffPatch, TheSampleStreamIsConsistent) {
    const auto cells = CheckStream(Sample().Build());
    EXPECT_EQ(cells.at({0, 99}), kMulRk);
    EXPECT_EQ(cells.at({1, 4}), kMulBlank);
}

TEST(BiffPatch, AMulRkIsSplitAroundTheCell) {
    const std::string before = Sample().Build();
    auto after = Patch(before, {Number(0, 99, 1)});
    ASSERT_TRUE(after) << after.error().message;
    const auto cells = CheckStream(*after);
    EXPECT_EQ(cells.at({0, 98}), kRk);
    EXPECT_EQ(cells.at({0, 99}), kNumber);
    EXPECT_EQ(cells.at({0, 100}), kRk);
    // Each part keeps its value and its own format.
    std::map<int, std::string> byCol;
    for (const Record& r : SheetRecords(*after, 0)) {
        if ((r.type == kRk || r.type == kNumber) && U16(r.data, 0) == 0)
            byCol[U16(r.data, 2)] = std::string(r.data);
    }
    EXPECT_EQ(U16(byCol[98], 4), 20);
    EXPECT_EQ(RkValue(U32(byCol[98], 6)), 7);
    EXPECT_EQ(U16(byCol[99], 4), 21);
    double v;
    std::memcpy(&v, byCol[99].data() + 6, 8);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(U16(byCol[100], 4), 22);
    EXPECT_EQ(RkValue(U32(byCol[100], 6)), 9);
}

TEST(BiffPatch, AFormulaGoesWithItsTextResult) {
    auto after = Patch(Sample().Build(), {Number(1, 1, 5), Number(1, 4, 6)});
    ASSERT_TRUE(after) << after.error().message;
    const auto cells = CheckStream(*after);
    EXPECT_EQ(cells.at({1, 1}), kNumber);
    // The MulBlank D2:F2 became Blank D2, the number, Blank F2.
    EXPECT_EQ(cells.at({1, 3}), kBlank);
    EXPECT_EQ(cells.at({1, 4}), kNumber);
    EXPECT_EQ(cells.at({1, 5}), kBlank);
    for (const Record& r : SheetRecords(*after, 0)) {
        EXPECT_NE(r.type, kString);
        EXPECT_NE(r.type, kFormula);
    }
}

// A new row below row 31 opens a second row block; the Index grows by one DBCell, and every
// position after it (sheet 2 and its Index) moves on.
TEST(BiffPatch, NewRowsGetRowBlocksAndLaterSheetsMove) {
    const std::string before = Sample().Build();
    auto after = Patch(before, {Number(40, 99, 1), Number(33, 2, 3)});
    ASSERT_TRUE(after) << after.error().message;
    const auto cells = CheckStream(*after);
    EXPECT_EQ(cells.at({40, 99}), kNumber);
    EXPECT_EQ(cells.at({33, 2}), kNumber);
    auto globals = ReadGlobals(*after);
    int dbcells = 0, rows = 0;
    for (const Record& r : SheetRecords(*after, 0)) {
        dbcells += r.type == kDbCell;
        rows += r.type == kRow;
        if (r.type == kIndex) {
            EXPECT_EQ(r.data.size(), 16u + 4 * 2);
            EXPECT_EQ(U32(r.data, 4), 0u);   // first row with cells
            EXPECT_EQ(U32(r.data, 8), 41u);  // one past the last
        }
        if (r.type == kDimensions) {
            EXPECT_EQ(U32(r.data, 4), 41u);
        }
    }
    EXPECT_EQ(dbcells, 2);  // rows 0-31 and rows 32-63
    EXPECT_EQ(rows, 4);
    EXPECT_GT(globals->sheets[1].streamPos, ReadGlobals(before)->sheets[1].streamPos);

    // Rows 2 to 31 fill the first block, rows 64 and 100 make two more.
    std::vector<CellWrite> many;
    for (uint32_t r = 2; r < 32; ++r)
        many.push_back(Number(r, 0, r));
    many.push_back(Number(64, 0, 1));
    many.push_back(Number(100, 0, 1));
    auto more = Patch(*after, many);
    ASSERT_TRUE(more) << more.error().message;
    CheckStream(*more);
    int blocks = 0;
    for (const Record& r : SheetRecords(*more, 0))
        blocks += r.type == kDbCell;
    EXPECT_EQ(blocks, 4);
}

// LibreOffice and xlwt write no Index and no DBCell records, and get none; LibreOffice puts a
// block of Row records before their cells, xlwt each Row record before its own cells: each file
// keeps its way.
TEST(BiffPatch, FilesWithoutRowBlocksKeepTheirLayout) {
    struct Case {
        const char* name;
        bool rowByRow;
    };
    for (const auto& [name, rowByRow] : {Case{"lo_list.xls", false}, Case{"list.xls", true}}) {
        const std::string file = test::ReadBytes(test::FixturePath(name));
        auto cf = CompoundFile::Open(file);
        ASSERT_TRUE(cf);
        const std::string stream = **(*cf)->ReadStream("Workbook", 1 << 24);
        auto layout = [](const std::string& s) {
            std::string kinds;  // per record of the cell table: R for a Row record, c for a cell
            for (const Record& r : SheetRecords(s, 0)) {
                EXPECT_NE(r.type, kDbCell);
                EXPECT_NE(r.type, kIndex);
                if (r.type == kRow) {
                    kinds += 'R';
                } else if (StreamBuilder::IsRowCell(r.type)) {
                    kinds += 'c';
                }
            }
            return kinds;
        };
        const std::string before = layout(stream);
        ASSERT_EQ(before.find("cR") != std::string::npos, rowByRow) << name << ": " << before;
        auto after = Patch(stream, {Number(1, 99, 1), Number(3, 99, 1)});  // a new cell, a changed one
        ASSERT_TRUE(after) << after.error().message;
        CheckStream(*after);
        const std::string now = layout(*after);
        EXPECT_EQ(now.find("cR") != std::string::npos, rowByRow) << name << ": " << now;
        EXPECT_EQ(std::count(now.begin(), now.end(), 'R'), std::count(before.begin(), before.end(), 'R'))
            << name;
        EXPECT_EQ(std::count(now.begin(), now.end(), 'c'), std::count(before.begin(), before.end(), 'c') + 1)
            << name;
    }
}

TEST(BiffPatch, TextsAreLabels) {
    CellWrite w;
    w.row = 0;
    w.col = 100;
    w.isText = true;
    w.text = "已回访";
    auto after = Patch(Sample().Build(), {w});
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(CheckStream(*after).at({0, 100}), kLabel);
    for (const Record& r : SheetRecords(*after, 0)) {
        if (r.type == kLabel) {
            auto text = ReadUnicodeString(r.data, 6, true);
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, "已回访");
        }
    }
    w.text = std::string(256, 'a');
    EXPECT_EQ(Patch(Sample().Build(), {w}).error().code, Code::kUnsupported);
}

// Records of other kinds among the cells (merged ranges and hyperlinks, as Spreadsheet::WriteExcel
// writes them) stay byte for byte, next to the cell they followed, whichever cells change.
TEST(BiffPatch, OtherRecordsAmongTheCellsStayWithTheirCell) {
    StreamBuilder b = Sample();
    const std::string merge = Data({1, 0, 0, 0, 1});
    const std::string link = "\x01\x02link bytes kept as they are";
    b.sheet1Cells.insert(b.sheet1Cells.begin() + 1, {0x00E5, merge});
    b.sheet1Cells.insert(b.sheet1Cells.begin() + 5, {0x01B8, link});  // after the String record
    b.sheet1Cells.insert(b.sheet1Cells.begin() + 6, {kContinue, "more"});
    auto after = Patch(b.Build(), {Number(0, 0, 5), Number(0, 99, 6), Number(1, 1, 7), Number(2, 0, 8)});
    ASSERT_TRUE(after) << after.error().message;
    const auto cells = CheckStream(*after);
    EXPECT_EQ(cells.at({2, 0}), kNumber);
    std::vector<std::pair<uint16_t, std::string>> seen;
    for (const Record& r : SheetRecords(*after, 0))
        seen.emplace_back(r.type, std::string(r.data));
    auto find = [&](uint16_t type, const std::string& data) {
        return std::find(seen.begin(), seen.end(), std::make_pair(type, data)) - seen.begin();
    };
    const auto mergeAt = find(0x00E5, merge), linkAt = find(0x01B8, link);
    ASSERT_LT(mergeAt, static_cast<long>(seen.size()));
    ASSERT_LT(linkAt, static_cast<long>(seen.size()));
    // The merge record right after A1's (new) record; the hyperlink and its Continue right after
    // B2's, which was the formula the String record belonged to.
    EXPECT_EQ(seen[mergeAt - 1].first, kNumber);
    EXPECT_EQ(U16(seen[mergeAt - 1].second, 2), 0);
    EXPECT_EQ(seen[linkAt - 1].first, kNumber);
    EXPECT_EQ(U16(seen[linkAt - 1].second, 0), 1);
    EXPECT_EQ(U16(seen[linkAt - 1].second, 2), 1);
    EXPECT_EQ(seen[linkAt + 1], std::make_pair(uint16_t{kContinue}, std::string("more")));
}

// A long formula text goes on in a Continue record; when that formula is the sheet's last cell,
// the Continue record still follows its String record (found by the fuzz target).
TEST(BiffPatch, AContinueAfterTheLastCellStaysWithIt) {
    StreamBuilder b = Sample();
    std::swap(b.sheet1Cells[2], b.sheet1Cells[4]);  // the MulBlank before the formula and its String
    std::swap(b.sheet1Cells[3], b.sheet1Cells[4]);
    ASSERT_EQ(b.sheet1Cells.back().first, kString);
    b.sheet1Cells.push_back({kContinue, std::string("\0de", 3)});
    // No DBCell record after the cells (as in a file without row blocks): the Continue record is
    // the last record of the cell table.
    std::string stream = b.Build();
    for (const Record& r : SheetRecords(stream, 0)) {
        if (r.type == kDbCell)
            PutU16(stream, r.pos, 0x0862);  // a record of another kind
    }
    auto after = Patch(stream, {Number(0, 99, 1)});
    ASSERT_TRUE(after) << after.error().message;
    CheckStream(*after);
    const auto records = SheetRecords(*after, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].type == kString) {
            ASSERT_LT(i + 1, records.size());
            EXPECT_EQ(records[i + 1].type, kContinue);
            EXPECT_EQ(records[i + 1].data, std::string_view("\0de", 3));
        }
    }
}

// A file may give a cell twice (the last record counts): the write replaces both.
TEST(BiffPatch, ACellGivenTwiceIsWrittenOnce) {
    StreamBuilder b = Sample();
    b.sheet1Cells.insert(b.sheet1Cells.begin() + 2, {kNumber, NumberData(0, 0, 21, 2)});
    auto after = Patch(b.Build(), {Number(0, 0, 5)});
    ASSERT_TRUE(after) << after.error().message;
    CheckStream(*after);
    int records = 0;
    for (const Record& r : SheetRecords(*after, 0)) {
        if (r.type == kNumber && U16(r.data, 0) == 0 && U16(r.data, 2) == 0) {
            ++records;
            EXPECT_EQ(U16(r.data, 4), 21);  // the format of the record that counted
            double v;
            std::memcpy(&v, r.data.data() + 6, 8);
            EXPECT_EQ(v, 5);
        }
    }
    EXPECT_EQ(records, 1);
}

TEST(BiffPatch, BrokenStreamsAreRefused) {
    std::string stream = Sample().Build();
    // A record whose length runs past the end of the stream.
    std::string cut = stream.substr(0, stream.size() - 2);
    EXPECT_EQ(Patch(cut, {Number(0, 99, 1)}).error().code, Code::kDamaged);
    // A shared formula's first cell.
    StreamBuilder shared = Sample();
    shared.sheet1Cells.insert(shared.sheet1Cells.begin() + 4, {kShrFmla, std::string(10, '\0')});
    EXPECT_EQ(Patch(shared.Build(), {Number(1, 1, 1)}).error().code, Code::kCellInUse);
    // A sheet that claims to start inside the globals.
    std::string inside = stream;
    PutU32(inside, ReadGlobals(stream)->sheets[0].recordPos + 4, 0);
    EXPECT_FALSE(Patch(inside, {Number(0, 99, 1)}));
}

}  // namespace
}  // namespace tvk
