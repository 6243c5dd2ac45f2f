#pragma once
// Workbook: the first worksheet of an Excel call list (.xlsx or .xls), read whole, and written
// back a cell at a time without disturbing the rest of the file. In an .xlsx only the sheet's own
// XML part is rewritten (every other part of the archive is copied as stored); in an .xls only
// the sheet's records in the Workbook stream change (every other stream is copied as it was).
// A save goes to a temporary file in the same folder, which replaces the original only once it
// is complete, so a failure or a crash never leaves a damaged workbook. The new file keeps the
// old one's permissions, owner (where allowed) and extended attributes with the ACLs; other hard
// links to the old file keep the old content.
//
// Rows and columns count from 0. Every way a file can be wrong ends in a WorkbookError with its
// code; hostile files meet the limits of workbook/limits.h.
//
// This is the library's one public header, with the small ones it includes beside it: code
// outside src/workbook includes only this one (scripts/check-layers.sh sees to it), so what lies
// in xls/, xlsx/ and shared/ can change without touching a caller.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_type.h"
#include "workbook/limits.h"
#include "workbook/workbook_error.h"

namespace tvk {

struct CellWrite;

enum class WorkbookFormat { kXls, kXlsx };

// The format a file's first bytes show, whatever its name says: a zip archive is an .xlsx, a
// compound file an .xls (or an encrypted .xlsx, which the .xls reader recognises and refuses);
// nothing for anything else.
std::optional<WorkbookFormat> FormatOfContent(std::string_view bytes);

class Workbook {
  public:
    // Reads the file at `path` in the format its content shows (a list renamed from .xls to
    // .xlsx still opens); kNotWorkbook when it is neither, or not a regular file (a FIFO is
    // refused before it is opened, and no open waits).
    static WorkbookResult<Workbook> Open(const std::string& path);
    // The same from bytes in memory.
    static WorkbookResult<Workbook> FromBytes(std::string bytes, WorkbookFormat format);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    WorkbookFormat Format() const;
    const std::string& SheetName() const;
    // One past the last row that holds a cell; 0 for an empty sheet.
    int LastRow() const;
    CellType Type(int row, int col) const;
    // The text of a text cell (UTF-8); "" for any other cell.
    std::string ReadText(int row, int col) const;
    // The value of a number cell; 0 for any other cell.
    double ReadNumber(int row, int col) const;

    // A write changes the cell at once and the file at the next Save.
    WorkbookStatus WriteNumber(int row, int col, double value);
    WorkbookStatus WriteText(int row, int col, const std::string& text);

    // The file's bytes with the writes applied.
    WorkbookResult<std::string> Serialize() const;
    // Puts the file with the writes in place of the file at `path`. Refused with kOpenElsewhere
    // while an office program's lock file lies beside it, and, when `path` is the one this
    // workbook was opened from, with kChanged once another program has saved it since.
    WorkbookStatus Save(const std::string& path) const;

  private:
    // The file as read, its cells and the writes since: kept behind a pointer so that this header
    // names none of the library's inner parts.
    struct Contents;
    explicit Workbook(std::unique_ptr<Contents> contents);
    WorkbookStatus Write(int row, int col, CellWrite write);

    std::unique_ptr<Contents> contents_;
};

// A new .xlsx of one worksheet at `path` (replacing any file there): row r, column c holds
// rows[r][c] as a text cell; an empty text leaves its cell out.
WorkbookStatus WriteNewXlsx(const std::string& path, const std::vector<std::vector<std::string>>& rows);

}  // namespace tvk
