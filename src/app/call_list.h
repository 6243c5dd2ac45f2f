#pragma once
// Call lists from Excel workbooks (the temporary contacts): how a workbook's first sheet becomes
// a list of entries, how an entry's status goes back into the workbook, and how an entry's status
// is shown. The page, the command-line forms and the tests all go through these.
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tvk {

class Workbook;

// The columns the user chose, 0-based ("A" is 0); the remark column may be left out (-1).
struct CallListColumns {
    int name = -1;
    int number = -1;
    int remark = -1;
};

// Where the status code and the mark text of an entry live: columns CV and CW; the calls made
// from the list add the attempts (a number) in CX and the local time of the last attempt in CY
// ("2026-12-14 09:05:00", as a note's reminder is written).
inline constexpr int kStatusColumn = 99;
inline constexpr int kMarkColumn = 100;
inline constexpr int kAttemptsColumn = 101;
inline constexpr int kLastAttemptColumn = 102;

// The text of a last attempt in CY, and its time back; a date cell an office program made of it
// (a number of days since 1899-12-30, local time) reads back too. Nothing for anything else.
std::u16string AttemptTimeText(std::time_t when);
std::optional<std::time_t> ParseAttemptTime(const std::string& text);

// The column of a letter as the import dialog takes it: the first character, upper-cased, minus
// 'A' ("b" -> 1); an empty text gives -1.
int ColumnFromLetters(const std::u16string& letters);

// The --columns of the command line: "A,B,C" -> name, number and remark columns (letters A to
// Z, either case); the remark may be left out. An error for anything else.
Result<CallListColumns> ParseColumnList(const std::string& text);

// The status label of an entry as drawn: its text, colour (0xRRGGBB, 0 when there is no status
// text) and whether the called icon "call_type_mobile_out.png" shows.
struct StatusLook {
    std::u16string label;
    uint32_t colour = 0;
    bool icon = false;
};

// One entry of the list (CItemContactTemp): a row of the sheet that has a number.
struct TempContact {
    int row = 0;  // sheet row, 0-based; shown as row + 1
    std::u16string name;
    std::u16string number;
    std::u16string remark;
    std::u16string mark;          // the text in CW
    int status = 0;               // the code in CV: 0 not yet contacted ... 4 blacklist, outcomes above
    int attempts = 0;             // CX: calls made from the list
    std::time_t lastAttempt = 0;  // CY: when the last of them was made (0: never)
    StatusLook look;
    bool ticked = false;
    int marking = 0;  // marks of this entry not yet written into the workbook
};

// "未联系", "已联系", "未接通", "再联系", "黑名单" for codes 0 to 4, the outcomes' texts above
// (call_outcome.h); "" for codes no outcome has.
std::u16string StatusText(int code);
// #FF0000 for the blacklist (4), #0099FF for codes 0 to 3, the outcomes' colours above.
uint32_t StatusColour(int code);
// A name of seven or more characters: its first seven and "...".
std::u16string ShortName(const std::u16string& name);
// A mark of twelve or more characters: its first twelve and "...".
std::u16string ShortMark(const std::u16string& mark);

// How an entry looks when the list is loaded: every code shows its text ("未联系" and "已联系"
// too, so that every entry shows a status to click) in its colour, then the mark; any code above
// 0 shows the icon.
StatusLook LookAtLoad(int status, const std::u16string& mark);
// After a status was written back (mark as called): the code's text and the mark; the label
// changes only when there is a mark or the code is above 0 (`look` is kept otherwise).
StatusLook LookAfterWriteBack(const StatusLook& look, int code, const std::u16string& mark);
// A status chosen from the entry's menu (1 to 4): its text in its colour, and the icon.
StatusLook LookFromMenu(int code);

// Why a workbook could not be read, as the user is told ("无法读取表格 名单.xls：文件不存在") and as
// the log and the command line give the details.
struct CallListError {
    std::u16string notice;
    std::string detail;
    bool missing = false;  // there is no file at the path
};

// The entries of the workbook at `path`, read by the rule of the list: a text cell gives its
// text, a number cell its number without decimals ("%.0f", so 13800138000 stays digits), any
// other cell nothing; the status (CV) a number, 0 for anything else or anything not above 0;
// the mark (CW) only from a text cell. Rows without a number are left out; every other row is
// an entry, a heading row included.
// `sheetRows`, when given, gets how many rows the sheet has (for the import report).
Result<std::vector<TempContact>> ReadCallList(const std::string& path, const CallListColumns& columns,
                                              CallListError* error = nullptr, int* sheetRows = nullptr);

// The write-back of a status into one entry's row: the code into CV (unless 0) and the text into
// CW (unless empty, or cleared when asked), and the attempts and their time when given. It runs off the UI
// thread (a large list takes a second), so it hands its outcome back instead of showing it.
struct MarkRequest {
    std::string path;
    int row = 0;  // sheet row, 0-based
    // The entry's number as it was read from `numberColumn`: the row must still hold it (someone
    // may have inserted or deleted rows since), else nothing is written. No check when the
    // column is -1.
    int numberColumn = -1;
    std::u16string number;
    int code = 0;
    std::u16string text;
    // An empty `text` clears the mark in CW (a status chosen from the entry's menu has none).
    bool clearText = false;
    // A call made from the list also writes its attempts into CX and its time into CY.
    std::optional<int> attempts;
    std::optional<std::time_t> lastAttempt;
    // Runs after the new file is ready and before it replaces the old one (tests save the file
    // as another program would, in that moment).
    std::function<void()> beforeSave;
};

struct MarkOutcome {
    enum Result {
        kDone,
        kFailed,    // nothing written; `notice` says why
        kRowMoved,  // the row holds another number now: nothing written, the list is out of date
    };
    Result result = kFailed;
    std::u16string notice;  // what the user is told (empty when done)
    std::string detail;     // the reason, for the log and the command line
};

// A workbook to be marked that cannot be opened.
inline constexpr std::u16string_view kMarkCannotOpen = u"写入表格失败，请关闭文件再重新保存";

// Reads the workbook, checks the row, writes and saves it in place. When another program saved
// the file meanwhile, the new version is read and the mark tried once more; after a second such
// save it gives up, and the other program's save stays. An office program that has the file open
// (its lock file beside it) gets "备注失败，请在使用期间关闭打开的EXCEL文件"; a file that cannot be
// opened "写入表格失败，请关闭文件再重新保存"; a cell the workbook must keep, a text its format
// cannot hold and a folder that cannot be written each a notice that names it.
MarkOutcome WriteBackStatus(const MarkRequest& request);

// The entry of sheet row `row` by the reading rule (its number may be empty: no entry).
TempContact EntryAt(const Workbook& book, int row, const CallListColumns& columns);

// The row's number by the reading rule (what the list would show in `numberColumn`).
std::u16string NumberInRow(const Workbook& book, int row, int numberColumn);

// What the status label of an entry shows: "备注中..." while a mark is being written, else its look.
std::u16string ShownLabel(const TempContact& entry);

}  // namespace tvk
