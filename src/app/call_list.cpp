#include "app/call_list.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/log.h"
#include "common/text.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

std::u16string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return U16(slash == std::string::npos ? path : path.substr(slash + 1));
}

// What the user is told about each kind of bad workbook.
std::u16string Reason(WorkbookError::Code code) {
    using Code = WorkbookError::Code;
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

int StatusOf(const Workbook& book, int row) {
    const double v = book.ReadNumber(row, kStatusColumn);
    if (!(v > 0))
        return 0;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

}  // namespace

int ColumnFromLetters(const std::u16string& letters) {
    if (letters.empty())
        return -1;
    char16_t c = letters.front();
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    return static_cast<int>(c) - 'A';
}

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
    static const char16_t* const kTexts[] = {u"未联系", u"已联系", u"未接通", u"再联系", u"黑名单"};
    return code >= 0 && code <= 4 ? kTexts[code] : u"";
}

uint32_t StatusColour(int code) {
    return code == 4 ? 0xFF0000 : 0x0099FF;
}

std::u16string ShortName(const std::u16string& name) {
    return name.size() >= 7 ? name.substr(0, 7) + u"..." : name;
}

std::u16string ShortMark(const std::u16string& mark) {
    return mark.size() >= 12 ? mark.substr(0, 12) + u"..." : mark;
}

namespace {
std::u16string Label(const std::u16string& statusText, const std::u16string& mark) {
    return mark.empty() ? statusText : statusText + u" " + ShortMark(mark);
}
}  // namespace

StatusLook LookAtLoad(int status, const std::u16string& mark) {
    StatusLook look;
    look.icon = status > 0;
    if (!mark.empty() || status > 1) {
        const bool shown = status >= 2 && status <= 4;
        look.label = Label(shown ? StatusText(status) : u"", mark);
        look.colour = shown ? StatusColour(status) : 0;
    }
    return look;
}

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
                                              CallListError* error) {
    auto book = Workbook::Open(path);
    if (!book) {
        CallListError e{u"无法读取表格 " + FileName(path) + u"：" + Reason(book.error().code),
                        book.error().message, book.error().code == WorkbookError::Code::kMissing};
        spdlog::warn("Call list {} not read: {}", path, e.detail);
        if (error)
            *error = e;
        return Error{e.detail};
    }
    std::vector<TempContact> entries;
    const int rows = book->LastRow();
    for (int r = 0; r < rows; ++r) {
        TempContact e;
        e.number = CellText(*book, r, columns.number);
        if (e.number.empty())
            continue;
        e.row = r;
        e.name = CellText(*book, r, columns.name);
        e.remark = CellText(*book, r, columns.remark);
        e.status = StatusOf(*book, r);
        if (book->Type(r, kMarkColumn) == CellType::kString)
            e.mark = U16(book->ReadText(r, kMarkColumn));
        e.look = LookAtLoad(e.status, e.mark);
        entries.push_back(std::move(e));
    }
    spdlog::info("Call list {}: {} entries from {} rows of sheet \"{}\"", path, entries.size(), rows,
                 book->SheetName());
    return entries;
}

bool WriteBackStatus(const std::string& path, int row, int code, const std::u16string& text,
                     const std::function<void(const std::u16string&)>& notice, std::string* detail) {
    auto fail = [&](const std::u16string& shown, const std::string& why) {
        spdlog::warn("Status of row {} not written to {}: {}", row + 1, path, why);
        if (detail)
            *detail = why;
        notice(shown);
        return false;
    };
    auto book = Workbook::Open(path);
    if (!book)
        return fail(u"写入表格失败，请关闭文件再重新保存", book.error().message);
    const int last = book->LastRow();
    if (last != 0 && row <= last) {
        if (code != 0) {
            if (auto w = book->WriteNumber(row, kStatusColumn, code); !w)
                return fail(u"备注失败，请在使用期间关闭打开的EXCEL文件", w.error().message);
        }
        if (!text.empty()) {
            if (auto w = book->WriteText(row, kMarkColumn, U8(text)); !w)
                return fail(u"备注失败，请在使用期间关闭打开的EXCEL文件", w.error().message);
        }
    }
    if (auto saved = book->Save(path); !saved)
        return fail(u"备注失败，请在使用期间关闭打开的EXCEL文件", saved.error().message);
    spdlog::info("Status {} written to row {} of {}", code, row + 1, path);
    return true;
}

}  // namespace tvk
