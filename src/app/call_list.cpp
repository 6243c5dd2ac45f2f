/*
 * Turns workbook rows into call-list entries, writes an entry's status back into its row, and
 * builds the label, colour and icon a status shows. ReadCallList opens the workbook and runs
 * EntryAt on every row. EntryAt reads the name, number and remark from the user's columns, and the
 * status, mark, attempts and last attempt from the fixed columns CV to CY. WriteBackStatus reopens
 * the file, checks that the row still holds the number read earlier, writes the cells and saves,
 * trying once more when another program saved in between. The look functions combine InfoOf's text
 * and colour for a code with the mark.
 */
#include "app/call_list.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/call_outcome.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

// Only the part after the last '/' is shown; a path without a slash is shown whole.
std::u16string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return U16(slash == std::string::npos ? path : path.substr(slash + 1));
}

// What the user is told about each kind of bad workbook.
std::u16string Reason(WorkbookError::Code code) {
    using Code = WorkbookError::Code;
    // The codes a write can give share the general fallback notice below, as does any code this
    // switch does not list.
    switch (code) {
        case Code::kMissing:
            return u"文件不存在";
        case Code::kUnreadable:
            return u"文件无法读取";
        case Code::kNotWorkbook:
            return u"该文件不是Excel表格";
        case Code::kEncrypted:
            return u"表格设有密码，请先取消密码再导入";
        case Code::kTooLarge:
            return u"表格太大";
        case Code::kDamaged:
            return u"表格已损坏";
        case Code::kNoSheet:
            return u"表格中没有工作表";
        case Code::kUnsupported:
        case Code::kCellInUse:
        case Code::kReadOnly:
        case Code::kFolderReadOnly:
        case Code::kOpenElsewhere:
        case Code::kChanged:
        case Code::kSaveFailed:
            break;
    }
    return u"表格无法读取";
}

// The reading rule for the name, number and remark cells.
std::u16string CellText(const Workbook& book, int row, int col) {
    // A number cell is printed with no decimals, so a phone number stored as 13800138000.0 reads
    // as 13800138000; 512 bytes hold even the largest double printed this way. Any other cell type
    // gives an empty text.
    switch (book.Type(row, col)) {
        case CellType::kString:
            return U16(book.ReadText(row, col));
        case CellType::kNumber: {
            char buf[512];
            std::snprintf(buf, sizeof buf, "%.0f", book.ReadNumber(row, col));
            return U16(buf);
        }
        default:
            return {};
    }
}

// Also used for the attempts column. `!(v > 0)` is also true for NaN, so negative, zero and
// non-numeric values give 0. Values are clamped before the cast, so 3e9 gives 2147483647, and
// fractions are truncated, so 2.7 gives 2.
int StatusOf(const Workbook& book, int row, int column = kStatusColumn) {
    const double v = book.ReadNumber(row, column);
    if (!(v > 0))
        return 0;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

std::time_t LastAttemptOf(const Workbook& book, int row) {
    switch (book.Type(row, kLastAttemptColumn)) {
        case CellType::kString:
            return ParseAttemptTime(book.ReadText(row, kLastAttemptColumn)).value_or(0);
        case CellType::kNumber: {
            // An office program that took the text for a date keeps it as days since 1899-12-30.
            const double days = book.ReadNumber(row, kLastAttemptColumn);
            // A serial outside the open range 1 to 2958466 gives 0.
            if (!(days > 1 && days < 2958466))
                return 0;
            // mktime normalises the overflowing day and second fields. For 2.25: whole 2 makes 32
            // December 1899, which becomes 1 January 1900, and 0.25 × 86400 = 21600 seconds adds
            // 06:00. tm_isdst -1 lets mktime decide summer time, and a time it cannot represent
            // (-1) gives 0.
            const double whole = std::floor(days);
            const int seconds = static_cast<int>(std::lround((days - whole) * 86400));
            std::tm tm{};
            tm.tm_year = 1899 - 1900;
            tm.tm_mon = 11;
            tm.tm_mday = 30 + static_cast<int>(whole);
            tm.tm_sec = seconds;
            tm.tm_isdst = -1;
            const std::time_t t = std::mktime(&tm);
            return t == -1 ? 0 : t;
        }
        default:
            return 0;
    }
}

}  // namespace

std::u16string AttemptTimeText(std::time_t when) {
    return FormatNoteTime(when);
}

std::optional<std::time_t> ParseAttemptTime(const std::string& text) {
    std::tm tm{};
    char tail = 0;
    // The trailing %c takes any character after the seconds, a space included, which makes the
    // count 7. So only a text ending right after the seconds parses: "2026-12-14 09:05:00" is
    // accepted, "2026-12-14 09:05:00x" is not.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &tail) != 6)
        return std::nullopt;
    // Day 31 passes for every month and mktime rolls it over, so 2026-02-31 becomes 3 March; a
    // seconds value of 60 is allowed.
    if (tm.tm_year < 1970 || tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 ||
        tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60 || tm.tm_hour < 0 || tm.tm_min < 0 ||
        tm.tm_sec < 0)
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == -1)
        return std::nullopt;
    return t;
}

// Only the first character counts, so "BC" gives 1 just as "b" does; a non-letter gives its plain
// distance from 'A', which may be negative or above 25.
int ColumnFromLetters(const std::u16string& letters) {
    if (letters.empty())
        return -1;
    char16_t c = letters.front();
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    return static_cast<int>(c) - 'A';
}

// Splits on commas, and every piece must be exactly one letter, so "A,,B", "AA,B" and a trailing
// comma all fail. "a,b" gives name 0, number 1 and remark -1.
Result<CallListColumns> ParseColumnList(const std::string& text) {
    std::vector<int> columns;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string letter =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
            return Error{
                "--columns takes the letters of the name, number and (optionally) remark columns, "
                "A to Z: for example A,B,C"};
        columns.push_back(std::toupper(static_cast<unsigned char>(letter[0])) - 'A');
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (columns.size() < 2 || columns.size() > 3)
        return Error{"--columns takes two or three letters: NAME,NUMBER[,REMARK]"};
    return CallListColumns{columns[0], columns[1], columns.size() > 2 ? columns[2] : -1};
}

std::u16string StatusText(int code) {
    return InfoOf(code).text;
}

uint32_t StatusColour(int code) {
    return InfoOf(code).colour;
}

// The test is >= and size counts UTF-16 units, so a name of exactly seven units still gets "..."
// after them.
std::u16string ShortName(const std::u16string& name) {
    return name.size() >= 7 ? name.substr(0, 7) + u"..." : name;
}

std::u16string ShortMark(const std::u16string& mark) {
    return mark.size() >= 12 ? mark.substr(0, 12) + u"..." : mark;
}

namespace {
// Without a mark the label is the status text alone; otherwise the shortened mark follows after
// one space.
std::u16string Label(const std::u16string& statusText, const std::u16string& mark) {
    return mark.empty() ? statusText : statusText + u" " + ShortMark(mark);
}
}  // namespace

StatusLook LookAtLoad(int status, const std::u16string& mark) {
    const std::u16string text = StatusText(status);
    StatusLook look;
    look.icon = status > 0;
    // A code with no text shows only the shortened mark, with no leading space.
    look.label = text.empty() ? ShortMark(mark) : Label(text, mark);
    look.colour = StatusColour(status);
    return look;
}

// Code 0 with an empty mark returns `look` unchanged. Code 0 with a mark shows code 0's text and
// colour before the mark. The icon is only ever turned on here, never off.
StatusLook LookAfterWriteBack(const StatusLook& look, int code, const std::u16string& mark) {
    StatusLook out = look;
    if (code > 0)
        out.icon = true;
    if (!mark.empty() || code > 0) {
        out.label = Label(StatusText(code), mark);
        out.colour = StatusColour(code);
    }
    return out;
}

StatusLook LookFromMenu(int code) {
    return StatusLook{StatusText(code), StatusColour(code), true};
}

Result<std::vector<TempContact>> ReadCallList(const std::string& path, const CallListColumns& columns,
                                              CallListError* error, int* sheetRows) {
    auto book = Workbook::Open(path);
    if (!book) {
        // The missing flag is set only for a file that is not there, so callers can tell that case
        // from an unreadable one; the detail is both stored in *error and returned as the error.
        CallListError e{u"无法读取表格 " + FileName(path) + u"：" + Reason(book.error().code),
                        book.error().message, book.error().code == WorkbookError::Code::kMissing};
        spdlog::warn("Call list {} not read: {}", path, e.detail);
        if (error)
            *error = e;
        return Error{e.detail};
    }
    std::vector<TempContact> entries;
    const int rows = book->LastRow();
    if (sheetRows)
        *sheetRows = rows;
    // Every row up to LastRow is read, so a heading row with text in the number column becomes an
    // entry; rows whose number cell reads empty are dropped.
    for (int r = 0; r < rows; ++r) {
        TempContact e = EntryAt(*book, r, columns);
        if (!e.number.empty())
            entries.push_back(std::move(e));
    }
    spdlog::info("Call list {}: {} entries from {} rows of sheet \"{}\"", path, entries.size(), rows,
                 book->SheetName());
    return entries;
}

TempContact EntryAt(const Workbook& book, int r, const CallListColumns& columns) {
    TempContact e;
    e.row = r;
    e.number = CellText(book, r, columns.number);
    // Returns early so rows without a number skip the other reads; ReadCallList then drops them.
    if (e.number.empty())
        return e;
    e.name = CellText(book, r, columns.name);
    e.remark = CellText(book, r, columns.remark);
    e.status = StatusOf(book, r);
    e.attempts = StatusOf(book, r, kAttemptsColumn);
    e.lastAttempt = LastAttemptOf(book, r);
    // The mark is taken only from a text cell; a number in CW is ignored.
    if (book.Type(r, kMarkColumn) == CellType::kString)
        e.mark = U16(book.ReadText(r, kMarkColumn));
    e.look = LookAtLoad(e.status, e.mark);
    return e;
}

std::u16string NumberInRow(const Workbook& book, int row, int numberColumn) {
    return CellText(book, row, numberColumn);
}

std::u16string ShownLabel(const TempContact& entry) {
    // `marking` counts writes still outstanding; while it is above 0 the in-progress text replaces
    // the stored look.
    return entry.marking > 0 ? u"备注中..." : entry.look.label;
}

namespace {

// What the user is told when a mark is not written, by why.
std::u16string MarkNotice(WorkbookError::Code code) {
    using Code = WorkbookError::Code;
    switch (code) {
        case Code::kCellInUse:
            return u"备注失败，该行的状态单元格含有其他单元格共用的公式，请在表格中删除该公式后再试";
        case Code::kUnsupported:
            return u"备注失败，该表格的格式无法保存这段备注，请将表格另存为.xlsx或新版.xls后再试";
        case Code::kFolderReadOnly:
            return u"备注失败，表格所在的文件夹不允许写入，请把表格放到可以写入的文件夹后重新导入";
        case Code::kChanged:
            return u"备注失败，表格正被其他程序修改，请稍后再试";
        default:
            // The file is held elsewhere (the lock file of an office program), may not be
            // written, or the save failed: the case the close-Excel notice was made for.
            return u"备注失败，请在使用期间关闭打开的EXCEL文件";
    }
}

}  // namespace

MarkOutcome WriteBackStatus(const MarkRequest& request) {
    // Logs the failure with the 1-based row and builds the outcome in one step.
    auto fail = [&](MarkOutcome::Result result, const std::u16string& shown, const std::string& why) {
        spdlog::warn("Status of row {} not written to {}: {}", request.row + 1, request.path, why);
        return MarkOutcome{result, shown, why};
    };
    // A second try when another program saved the file between our read and our save.
    for (int attempt = 0;; ++attempt) {
        auto book = Workbook::Open(request.path);
        if (!book)
            return fail(MarkOutcome::kFailed, std::u16string(kMarkCannotOpen), book.error().message);
        // The number is compared by the same reading rule as at load, so a number cell still
        // matches the text read then.
        if (request.numberColumn >= 0) {
            const std::u16string now = NumberInRow(*book, request.row, request.numberColumn);
            if (now != request.number) {
                return fail(MarkOutcome::kRowMoved,
                            u"表格已被修改，该行已不是这个号码，没有备注；名单已重新载入，请核对后再拨打",
                            "row " + std::to_string(request.row + 1) + " holds \"" + U8(now) +
                                "\" instead of \"" + U8(request.number) + "\"");
            }
        }
        // Code 0 leaves CV alone; each failing write below returns before Save is reached.
        if (request.code != 0) {
            if (auto w = book->WriteNumber(request.row, kStatusColumn, request.code); !w)
                return fail(MarkOutcome::kFailed, MarkNotice(w.error().code), w.error().message);
        }
        // Text is always written; an empty text clears CW only when clearText is set and the cell
        // holds something, which saves a needless write.
        if (!request.text.empty() ||
            (request.clearText && book->Type(request.row, kMarkColumn) != CellType::kEmpty)) {
            if (auto w = book->WriteText(request.row, kMarkColumn, U8(request.text)); !w)
                return fail(MarkOutcome::kFailed, MarkNotice(w.error().code), w.error().message);
        }
        if (request.attempts) {
            if (auto w = book->WriteNumber(request.row, kAttemptsColumn, *request.attempts); !w)
                return fail(MarkOutcome::kFailed, MarkNotice(w.error().code), w.error().message);
        }
        if (request.lastAttempt) {
            if (auto w = book->WriteText(request.row, kLastAttemptColumn,
                                         U8(AttemptTimeText(*request.lastAttempt)));
                !w)
                return fail(MarkOutcome::kFailed, MarkNotice(w.error().code), w.error().message);
        }
        // Runs after every cell is written and just before saving, the moment tests use to save
        // the file as another program would.
        if (request.beforeSave)
            request.beforeSave();
        auto saved = book->Save(request.path);
        if (saved)
            break;
        // The second try reads the other program's saved version and applies the same writes and
        // the same row check to it; a second kChanged ends with its notice.
        if (saved.error().code == WorkbookError::Code::kChanged && attempt == 0) {
            spdlog::info("{} was saved by another program meanwhile: marking row {} in its new version",
                         request.path, request.row + 1);
            continue;
        }
        return fail(MarkOutcome::kFailed, MarkNotice(saved.error().code), saved.error().message);
    }
    // Reached only through the break after a successful save.
    spdlog::info("Status {} written to row {} of {}", request.code, request.row + 1, request.path);
    return MarkOutcome{MarkOutcome::kDone, {}, {}};
}

}  // namespace tvk
