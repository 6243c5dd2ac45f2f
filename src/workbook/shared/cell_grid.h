#pragma once
// The cells of one sheet that hold a value, kept compactly (a hundred thousand rows of a call
// list are a few million cells at most): numbers in place, texts as an index into one table
// that the shared strings of a workbook fill once, so a text used a thousand times is kept once.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/cell_type.h"

namespace tvk {

class CellGrid {
  public:
    // Texts that cells refer to by index (the shared strings of an .xlsx or .xls).
    void SetTextTable(std::vector<std::string> texts) { texts_ = std::move(texts); }
    uint32_t AddText(std::string text);
    size_t TextCount() const { return texts_.size(); }

    // Adding while reading a file: cells usually come in row and column order; the rare file
    // that does not keep that order is sorted by Finish(), and a cell given twice keeps its last value.
    void AddNumber(uint32_t row, uint32_t col, double value);
    void AddText(uint32_t row, uint32_t col, uint32_t textIndex);
    void AddOther(uint32_t row, uint32_t col);
    // A row that has a cell element without a value (a formatted blank) still counts as used.
    void NoteUsedRow(uint32_t row);
    void Finish();

    size_t CellCount() const { return cells_.size(); }
    // One past the last used row; 0 for an empty sheet.
    uint32_t LastRow() const { return lastRow_; }

    CellType Type(uint32_t row, uint32_t col) const;
    const std::string& Text(uint32_t row, uint32_t col) const;  // "" unless a text cell
    double Number(uint32_t row, uint32_t col) const;            // 0 unless a number cell

    // Changing one cell after Finish (a write).
    void SetNumber(uint32_t row, uint32_t col, double value);
    void SetText(uint32_t row, uint32_t col, std::string text);

  private:
    struct Cell {
        uint32_t row;
        uint32_t col;
        CellType type;
        uint32_t text;  // index into texts_ for kString
        double number;  // for kNumber
    };
    static bool Before(const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    }
    void Add(const Cell& cell);
    const Cell* Find(uint32_t row, uint32_t col) const;
    void Put(const Cell& cell);

    std::vector<Cell> cells_;
    std::vector<std::string> texts_;
    uint32_t lastRow_ = 0;
    bool sorted_ = true;
};

}  // namespace tvk
