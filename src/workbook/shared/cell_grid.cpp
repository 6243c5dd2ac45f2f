#include "workbook/shared/cell_grid.h"

#include <algorithm>

namespace tvk {
namespace {
const std::string kNoText;
}

uint32_t CellGrid::AddText(std::string text) {
    texts_.push_back(std::move(text));
    return static_cast<uint32_t>(texts_.size() - 1);
}

void CellGrid::Add(const Cell& cell) {
    if (!cells_.empty() && !Before(cells_.back(), cell))
        sorted_ = false;
    cells_.push_back(cell);
    NoteUsedRow(cell.row);
}

void CellGrid::AddNumber(uint32_t row, uint32_t col, double value) {
    Add(Cell{row, col, CellType::kNumber, 0, value});
}

void CellGrid::AddText(uint32_t row, uint32_t col, uint32_t textIndex) {
    Add(Cell{row, col, CellType::kString, textIndex, 0});
}

void CellGrid::AddOther(uint32_t row, uint32_t col) {
    Add(Cell{row, col, CellType::kOther, 0, 0});
}

void CellGrid::NoteUsedRow(uint32_t row) {
    lastRow_ = std::max(lastRow_, row + 1);
}

void CellGrid::Finish() {
    if (sorted_)
        return;
    // Stable, so that of two cells at the same place the later one comes last and stays.
    std::stable_sort(cells_.begin(), cells_.end(), Before);
    std::vector<Cell> unique;
    unique.reserve(cells_.size());
    for (const Cell& c : cells_) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col) {
            unique.back() = c;
        } else {
            unique.push_back(c);
        }
    }
    cells_ = std::move(unique);
    sorted_ = true;
}

const CellGrid::Cell* CellGrid::Find(uint32_t row, uint32_t col) const {
    const Cell key{row, col, CellType::kEmpty, 0, 0};
    auto it = std::lower_bound(cells_.begin(), cells_.end(), key, Before);
    if (it == cells_.end() || it->row != row || it->col != col)
        return nullptr;
    return &*it;
}

CellType CellGrid::Type(uint32_t row, uint32_t col) const {
    const Cell* c = Find(row, col);
    return c ? c->type : CellType::kEmpty;
}

const std::string& CellGrid::Text(uint32_t row, uint32_t col) const {
    const Cell* c = Find(row, col);
    if (!c || c->type != CellType::kString || c->text >= texts_.size())
        return kNoText;
    return texts_[c->text];
}

double CellGrid::Number(uint32_t row, uint32_t col) const {
    const Cell* c = Find(row, col);
    return c && c->type == CellType::kNumber ? c->number : 0;
}

void CellGrid::Put(const Cell& cell) {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), cell, Before);
    if (it != cells_.end() && it->row == cell.row && it->col == cell.col) {
        *it = cell;
    } else {
        cells_.insert(it, cell);
    }
    NoteUsedRow(cell.row);
}

void CellGrid::SetNumber(uint32_t row, uint32_t col, double value) {
    Put(Cell{row, col, CellType::kNumber, 0, value});
}

void CellGrid::SetText(uint32_t row, uint32_t col, std::string text) {
    Put(Cell{row, col, CellType::kString, AddText(std::move(text)), 0});
}

}  // namespace tvk
