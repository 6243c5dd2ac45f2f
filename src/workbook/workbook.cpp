/*
 * Opens a workbook by content, keeps its cells for reading and queues writes, then saves by
 * rebuilding the file. Open reads the bytes with a stamp of the file, picks the format from the
 * first bytes and lets the .xls or .xlsx reader fill a cell grid. Each write changes that grid at
 * once and joins a list; Serialize hands the untouched original bytes and the whole list to the
 * matching writer. Save refuses while a lock file lies beside the target, then replaces the file,
 * checking the stamp only when saving back to the opened path.
 */
#include "workbook/workbook.h"

#include <vector>

#include "workbook/shared/cell_grid.h"
#include "workbook/shared/cell_write.h"
#include "workbook/shared/compound_file.h"
#include "workbook/shared/file_io.h"
#include "workbook/shared/office_lock.h"
#include "workbook/xls/xls_reader.h"
#include "workbook/xls/xls_writer.h"
#include "workbook/xlsx/xlsx_reader.h"
#include "workbook/xlsx/xlsx_writer.h"

namespace tvk {

using Code = WorkbookError::Code;

struct Workbook::Contents {
    WorkbookFormat format = WorkbookFormat::kXlsx;
    // Stays as read after writes, because Serialize always starts again from these bytes and the
    // full list of writes.
    std::string bytes;  // the file as read
    // The file it was read from, and which version: a save back to it checks that nobody has
    // saved over it since.
    std::string path;
    // Empty for a workbook made by FromBytes, so its Save never answers kChanged.
    std::optional<FileStamp> stamp;
    std::string sheetName;
    // Filled only for .xlsx; the .xls layout is dropped after reading, since WriteXls is given
    // only the bytes and the writes.
    XlsxLayout xlsx;
    CellGrid cells;
    // Every accepted write in order; a second write to the same cell is kept beside the first.
    std::vector<CellWrite> writes;
};

std::optional<WorkbookFormat> FormatOfContent(std::string_view bytes) {
    // The compound-file signature is checked first; any other content without a zip signature is
    // no workbook.
    if (CompoundFile::HasSignature(bytes))
        return WorkbookFormat::kXls;
    // A local file header, or the end record of an empty archive.
    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06"))
        return WorkbookFormat::kXlsx;
    return std::nullopt;
}

Workbook::Workbook(std::unique_ptr<Contents> contents) : contents_(std::move(contents)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

WorkbookResult<Workbook> Workbook::Open(const std::string& path) {
    FileStamp stamp;
    // The stamp is taken before the bytes are read, so a save by another program during the read
    // shows up as kChanged at Save.
    auto bytes = ReadWholeFile(path, workbook_limits::kMaxFileBytes, &stamp);
    if (!bytes)
        return bytes.error();
    const auto format = FormatOfContent(*bytes);
    if (!format)
        return MakeError(WorkbookError::Code::kNotWorkbook, "this is neither an .xlsx nor an .xls workbook");
    auto book = FromBytes(std::move(*bytes), *format);
    // Path and stamp are set only on success; FromBytes alone leaves them empty.
    if (book) {
        book->contents_->path = path;
        book->contents_->stamp = stamp;
    }
    return book;
}

WorkbookResult<Workbook> Workbook::FromBytes(std::string bytes, WorkbookFormat format) {
    auto book = std::make_unique<Contents>();
    book->format = format;
    book->bytes = std::move(bytes);
    if (format == WorkbookFormat::kXlsx) {
        if (auto read = ReadXlsx(book->bytes, book->cells, book->xlsx); !read)
            return read.error();
        book->sheetName = book->xlsx.sheetName;
    } else {
        XlsLayout layout;
        if (auto read = ReadXls(book->bytes, book->cells, layout); !read)
            return read.error();
        book->sheetName = layout.sheetName;
    }
    return Workbook(std::move(book));
}

WorkbookFormat Workbook::Format() const {
    return contents_->format;
}

const std::string& Workbook::SheetName() const {
    return contents_->sheetName;
}

int Workbook::LastRow() const {
    return static_cast<int>(contents_->cells.LastRow());
}

CellType Workbook::Type(int row, int col) const {
    // Negative coordinates read as an empty cell instead of wrapping to huge unsigned indices.
    if (row < 0 || col < 0)
        return CellType::kEmpty;
    return contents_->cells.Type(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

std::string Workbook::ReadText(int row, int col) const {
    if (row < 0 || col < 0)
        return {};
    return contents_->cells.Text(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

double Workbook::ReadNumber(int row, int col) const {
    if (row < 0 || col < 0)
        return 0;
    return contents_->cells.Number(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

WorkbookStatus Workbook::WriteNumber(int row, int col, double value) {
    CellWrite w;
    w.number = value;
    return Write(row, col, std::move(w));
}

WorkbookStatus Workbook::WriteText(int row, int col, const std::string& text) {
    CellWrite w;
    w.isText = true;
    w.text = text;
    return Write(row, col, std::move(w));
}

WorkbookStatus Workbook::Write(int row, int col, CellWrite write) {
    if (row < 0 || col < 0)
        return MakeError(Code::kUnsupported, "no cell has a negative row or column");
    write.row = static_cast<uint32_t>(row);
    write.col = static_cast<uint32_t>(col);
    const bool xlsx = contents_->format == WorkbookFormat::kXlsx;
    const uint32_t rows = xlsx ? workbook_limits::kXlsxRows : workbook_limits::kXlsRows;
    const uint32_t cols = xlsx ? workbook_limits::kXlsxColumns : workbook_limits::kXlsColumns;
    // The limits depend on the format; the message counts from 1, so row 4, column 2 is reported
    // as row 5, column 3.
    if (write.row >= rows || write.col >= cols)
        return MakeError(Code::kTooLarge, "the sheet has no cell at row " + std::to_string(write.row + 1) +
                                              ", column " + std::to_string(write.col + 1));
    // The grid shows the new value at once, while the file changes only when Serialize applies the
    // list.
    if (write.isText) {
        contents_->cells.SetText(write.row, write.col, write.text);
    } else {
        contents_->cells.SetNumber(write.row, write.col, write.number);
    }
    contents_->writes.push_back(std::move(write));
    return Done{};
}

WorkbookResult<std::string> Workbook::Serialize() const {
    const Contents& c = *contents_;
    // With no writes the original bytes come back exactly as read.
    if (c.writes.empty())
        return c.bytes;
    return c.format == WorkbookFormat::kXlsx ? WriteXlsx(c.bytes, c.xlsx, c.writes)
                                             : WriteXls(c.bytes, c.writes);
}

WorkbookStatus Workbook::Save(const std::string& path) const {
    // The lock check comes before serialising, so no rebuild is done for a file another program
    // holds.
    if (auto lock = OfficeLockOf(path))
        return MakeError(Code::kOpenElsewhere, "another program has " + path + " open (" + *lock + ")");
    auto bytes = Serialize();
    if (!bytes)
        return bytes.error();
    // Only the exact path string counts: the same file reached by another spelling is saved
    // without the version check.
    const bool sameFile = contents_->stamp && path == contents_->path;
    return ReplaceFileAtomically(path, *bytes, sameFile ? &*contents_->stamp : nullptr);
}

}  // namespace tvk
