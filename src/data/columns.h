#pragma once
// The columns a table's queries read, each with the record field it fills, and the reading of a
// statement's rows. One list gives both the select list of a statement and the mapping of its
// rows onto records, so the two cannot drift apart: a column added, moved or dropped changes both
// at once.
#include <span>
#include <string>
#include <vector>

#include "data/statement.h"

namespace tvk {

template <class Record>
struct Column {
    constexpr Column(const char* columnName, std::u16string Record::*field) : name(columnName), text(field) {}
    constexpr Column(const char* columnName, int Record::*field) : name(columnName), number(field) {}

    const char* name;
    std::u16string Record::*text = nullptr;
    int Record::*number = nullptr;
};

// "id, name, phone": the select list of `columns`, in their order.
template <class Record>
std::string SelectList(std::span<const Column<Record>> columns) {
    std::string list;
    for (const Column<Record>& c : columns) {
        if (!list.empty())
            list += ", ";
        list += c.name;
    }
    return list;
}

// The record of the current row of a statement whose select list begins with `columns`.
// Without a row every field reads as "" or 0 (Statement's readers), as a missing row should.
template <class Record>
Record ReadRecord(const Statement& s, std::span<const Column<Record>> columns) {
    Record record;
    int i = 0;
    for (const Column<Record>& c : columns) {
        if (c.text)
            record.*c.text = s.Text(i);
        else
            record.*c.number = s.Int(i);
        ++i;
    }
    return record;
}

// Every row of `s`, each made into a record by `read`.
template <class Read>
auto ReadRows(Statement& s, Read read) {
    std::vector<decltype(read(s))> rows;
    while (s.Step())
        rows.push_back(read(s));
    return rows;
}

// The first row of `s` made into a record by `read`; without a row, a record of empty texts and
// zeros.
template <class Read>
auto ReadFirstRow(Statement& s, Read read) {
    s.Step();
    return read(s);
}

}  // namespace tvk
