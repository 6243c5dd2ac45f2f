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

int MarkCalled(const std::string& path, int shownRow) {
    // The row must be one of the sheet: a status written below the list would mark nobody.
    if (auto book = Workbook::Open(path); book && shownRow > book->LastRow()) {
        std::fprintf(stderr, "tovrilka-dialer: %s has no row %d (its last row is %d)\n", path.c_str(),
                     shownRow, book->LastRow());
        return 1;
    }
    std::u16string notice;
    std::string detail;
    if (!WriteBackStatus(
            path, shownRow - 1, 1, u"", [&](const std::u16string& n) { notice = n; }, &detail)) {
        std::fprintf(stderr, "tovrilka-dialer: %s (%s)\n", U8(notice).c_str(), detail.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunCallListCommand(const AppOptions& options) {
    if (options.callList)
        return PrintList(*options.callList, options.callListColumns);
    if (options.markCalled)
        return MarkCalled(options.markCalled->path, options.markCalled->row);
    return 1;
}

}  // namespace tvk
