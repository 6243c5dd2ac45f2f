#include "workbook/workbook.h"

#include "workbook/compound_file.h"
#include "workbook/file_io.h"
#include "workbook/limits.h"
#include "workbook/xls_reader.h"
#include "workbook/xls_writer.h"
#include "workbook/xlsx_writer.h"
#include "workbook/zip_archive.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;

// An .xlsx that is not a zip archive: an encrypted workbook (a compound file with the
// encrypted package in it), an .xls under the wrong name, or no workbook at all.
WorkbookError NotAnXlsx(std::string_view bytes) {
    if (CompoundFile::HasSignature(bytes)) {
        if (auto file = CompoundFile::Open(bytes)) {
            for (const std::string& name : (*file)->RootNames()) {
                if (name == "EncryptedPackage")
                    return MakeError(Code::kEncrypted, "the workbook is protected with a password");
            }
        }
        return MakeError(Code::kNotWorkbook, "this is an .xls workbook, not an .xlsx one");
    }
    return MakeError(Code::kNotWorkbook, "this is not an .xlsx workbook");
}

WorkbookStatus CheckPlace(int row, int col) {
    if (row < 0 || col < 0)
        return MakeError(Code::kUnsupported, "no cell has a negative row or column");
    return Done{};
}

}  // namespace

WorkbookFormat FormatForPath(const std::string& path) {
    return !path.empty() && (path.back() == 'x' || path.back() == 'X') ? WorkbookFormat::kXlsx
                                                                       : WorkbookFormat::kXls;
}

WorkbookResult<Workbook> Workbook::Open(const std::string& path) {
    auto bytes = ReadWholeFile(path, workbook_limits::kMaxFileBytes);
    if (!bytes)
        return bytes.error();
    return FromBytes(std::move(*bytes), FormatForPath(path));
}

WorkbookResult<Workbook> Workbook::FromBytes(std::string bytes, WorkbookFormat format) {
    Workbook book;
    book.format_ = format;
    book.bytes_ = std::move(bytes);
    if (format == WorkbookFormat::kXlsx) {
        if (!book.bytes_.starts_with("PK"))
            return NotAnXlsx(book.bytes_);
        auto zip = ZipArchive::Open(book.bytes_);
        if (!zip) {
            if (zip.error().code == Code::kNotWorkbook)
                return NotAnXlsx(book.bytes_);
            return zip.error();
        }
        auto layout = FindXlsxLayout(**zip);
        if (!layout)
            return layout.error();
        book.xlsx_ = std::move(*layout);
        book.sheetName_ = book.xlsx_.sheetName;
        if (auto read = ReadXlsxCells(**zip, book.xlsx_, book.cells_); !read)
            return read.error();
    } else {
        XlsLayout layout;
        if (auto read = ReadXls(book.bytes_, book.cells_, layout); !read)
            return read.error();
        book.sheetName_ = layout.sheetName;
    }
    return book;
}

CellType Workbook::Type(int row, int col) const {
    if (row < 0 || col < 0)
        return CellType::kEmpty;
    return cells_.Type(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

std::string Workbook::ReadText(int row, int col) const {
    if (row < 0 || col < 0)
        return {};
    return cells_.Text(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

double Workbook::ReadNumber(int row, int col) const {
    if (row < 0 || col < 0)
        return 0;
    return cells_.Number(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
}

WorkbookStatus Workbook::Write(CellWrite write) {
    const uint32_t rows =
        format_ == WorkbookFormat::kXlsx ? workbook_limits::kXlsxRows : workbook_limits::kXlsRows;
    const uint32_t cols =
        format_ == WorkbookFormat::kXlsx ? workbook_limits::kXlsxColumns : workbook_limits::kXlsColumns;
    if (write.row >= rows || write.col >= cols)
        return MakeError(Code::kTooLarge, "the sheet has no cell at row " + std::to_string(write.row + 1) +
                                              ", column " + std::to_string(write.col + 1));
    if (write.isText) {
        cells_.SetText(write.row, write.col, write.text);
    } else {
        cells_.SetNumber(write.row, write.col, write.number);
    }
    writes_.push_back(std::move(write));
    return Done{};
}

WorkbookStatus Workbook::WriteNumber(int row, int col, double value) {
    if (auto ok = CheckPlace(row, col); !ok)
        return ok;
    CellWrite w;
    w.row = static_cast<uint32_t>(row);
    w.col = static_cast<uint32_t>(col);
    w.number = value;
    return Write(std::move(w));
}

WorkbookStatus Workbook::WriteText(int row, int col, const std::string& text) {
    if (auto ok = CheckPlace(row, col); !ok)
        return ok;
    CellWrite w;
    w.row = static_cast<uint32_t>(row);
    w.col = static_cast<uint32_t>(col);
    w.isText = true;
    w.text = text;
    return Write(std::move(w));
}

WorkbookResult<std::string> Workbook::Serialize() const {
    if (writes_.empty())
        return bytes_;
    return format_ == WorkbookFormat::kXlsx ? WriteXlsx(bytes_, xlsx_, writes_) : WriteXls(bytes_, writes_);
}

WorkbookStatus Workbook::Save(const std::string& path) const {
    auto bytes = Serialize();
    if (!bytes)
        return bytes.error();
    return ReplaceFileAtomically(path, *bytes);
}

}  // namespace tvk
