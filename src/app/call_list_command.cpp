#include "app/call_list_command.h"

#include <cstdio>

#include "app/call_list.h"
#include "common/text.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

// A field of an output line: tabs and line breaks inside a cell would break the line apart.
std::string Field(const std::u16string& text) {
    std::string out = U8(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

int PrintList(const std::string& path, const CallListColumns& columns) {
    CallListError error;
    auto entries = ReadCallList(path, columns, &error);
    if (!entries) {
        std::fprintf(stderr, "tovrilka-dialer: %s (%s)\n", U8(error.notice).c_str(), error.detail.c_str());
        return 1;
    }
    for (const TempContact& e : *entries) {
        std::printf("%d\t%s\t%s\t%s\t%d\n", e.row + 1, Field(e.name).c_str(), Field(e.number).c_str(),
                    Field(e.remark).c_str(), e.status);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The letter of a column as the user typed it ("B" for 1).
char Letter(int column) {
    return static_cast<char>('A' + column);
}

int MarkCalled(const std::string& path, int shownRow, int numberColumn) {
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "tovrilka-dialer: %s\n", why.c_str());
        return 1;
    };
    auto book = Workbook::Open(path);
    if (!book) {
        // As the page words it, with the reason.
        return fail(U8(kMarkCannotOpen) + " (" + book.error().message + ")");
    }
    // The row must be one of the sheet: a status written below the list would mark nobody.
    if (shownRow > book->LastRow()) {
        return fail(path + " has no row " + std::to_string(shownRow) + " (its last row is " +
                    std::to_string(book->LastRow()) + ")");
    }
    // Only an entry is marked: the page lists no row without a number, so none is marked here.
    const std::u16string number = NumberInRow(*book, shownRow - 1, numberColumn);
    if (number.empty()) {
        return fail(path + ": row " + std::to_string(shownRow) + " has no number in column " +
                    Letter(numberColumn) + ", so it is no entry of the list");
    }
    const MarkOutcome outcome = WriteBackStatus({.path = path,
                                                 .row = shownRow - 1,
                                                 .numberColumn = numberColumn,
                                                 .number = number,
                                                 .code = 1,
                                                 .text = {},
                                                 .beforeSave = {}});
    if (outcome.result != MarkOutcome::kDone)
        return fail(U8(outcome.notice) + " (" + outcome.detail + ")");
    return 0;
}

}  // namespace

int RunCallListCommand(const AppOptions& options) {
    if (options.callList)
        return PrintList(*options.callList, options.callListColumns);
    if (options.markCalled)
        // The number column is B, as the import dialog offers it, unless --columns names another.
        return MarkCalled(options.markCalled->path, options.markCalled->row,
                          options.callListColumns.number >= 0 ? options.callListColumns.number : 1);
    return 1;
}

}  // namespace tvk
