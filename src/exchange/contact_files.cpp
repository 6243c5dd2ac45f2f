/*
 * Reads a contact file into a ContactFile and writes contacts out, choosing the format by
 * extension. vCard text goes through the vCard reader and writer, CSV through text decoding and
 * the CSV parser, and xlsx through the workbook. Table formats keep their header, rows and guessed
 * mapping, so People can build contacts with that mapping or one the user chose. vCard files hold
 * their contacts already. Every write goes to a temporary file beside the target and is renamed
 * over it only when complete.
 */
#include "exchange/contact_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "exchange/text_decoding.h"
#include "exchange/vcard_reader.h"
#include "exchange/vcard_writer.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

std::string LowerExtension(const std::string& path) {
    // A dot before the last slash belongs to a directory, so "dir.x/file" has no extension; the
    // lowering makes "A.VCF" a vcf.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

Result<std::string> ReadBytes(const std::string& path) {
    struct stat st {};
    // The stat check gives a missing path or a directory its own message instead of a failed or
    // empty read.
    if (::stat(path.c_str(), &st) != 0)
        return Error{path + " cannot be read: " + std::strerror(errno)};
    if (!S_ISREG(st.st_mode))
        return Error{path + " is not a file"};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{path + " cannot be read: " + std::strerror(errno)};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A number cell holds a phone number as a whole number ("13800138000"), never "1.38e10".
std::u16string CellText(const Workbook& book, int row, int col) {
    switch (book.Type(row, col)) {
        case CellType::kNumber: {
            const double v = book.ReadNumber(row, col);
            char text[64];
            // Whole numbers below 1e18 print all their digits with %.0f; %.15g would switch to an
            // exponent from 16 digits on. Fractions keep up to 15 significant digits.
            if (std::floor(v) == v && std::fabs(v) < 1e18)
                std::snprintf(text, sizeof text, "%.0f", v);
            else
                std::snprintf(text, sizeof text, "%.15g", v);
            return U16(text);
        }
        default:
            return Utf8ToUtf16Lossy(book.ReadText(row, col));
    }
}

Result<bool> WriteWhole(const std::string& path, const std::string& bytes) {
    // Writing to "<path>.part" and renaming leaves an existing file untouched until the new one is
    // complete; the partial file is removed on each failure after it was opened.
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return Error{path + " cannot be written: " + std::strerror(errno)};
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush comes before the check, so a failed write shows up here rather than when the
        // stream closes.
        out.flush();
        if (!out) {
            ::unlink(temp.c_str());
            return Error{path + " cannot be written: " + std::strerror(errno)};
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return Error{path + " cannot be written: " + why};
    }
    return true;
}

}  // namespace

const char* FormatName(ContactFileFormat format) {
    switch (format) {
        case ContactFileFormat::kVCard:
            return "vcard";
        case ContactFileFormat::kCsv:
            return "csv";
        case ContactFileFormat::kXlsx:
            return "xlsx";
    }
    return "";
}

std::optional<ContactFileFormat> FormatOfPath(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "vcf" || ext == "vcard")
        return ContactFileFormat::kVCard;
    if (ext == "csv" || ext == "txt")
        return ContactFileFormat::kCsv;
    if (ext == "xlsx" || ext == "xls")
        return ContactFileFormat::kXlsx;
    return std::nullopt;
}

// vCard files ignore the mapping; tables use the chosen mapping, or the guessed one when the
// chosen mapping is empty.
std::vector<ExchangeContact> ContactFile::People(const ColumnMapping& chosen) const {
    if (format == ContactFileFormat::kVCard)
        return contacts;
    return ContactsFromRows(rows, chosen.empty() ? mapping : chosen);
}

Result<ContactFile> ReadContactFile(const std::string& path) {
    const auto format = FormatOfPath(path);
    if (!format)
        return Error{path + ": only .vcf, .csv and .xlsx files hold contacts to import"};
    ContactFile file;
    file.format = *format;
    if (*format == ContactFileFormat::kXlsx) {
        auto book = Workbook::Open(path);
        if (!book)
            return Error{path + " cannot be read as a workbook: " + book.error().message};
        const int last = book->LastRow();
        int width = 0;
        // The width ends at the last nonempty cell of the first row, looking at no more than 256
        // columns; a blank header cell between filled ones keeps its column.
        for (int col = 0; col < 256; ++col) {
            if (!CellText(*book, 0, col).empty())
                width = col + 1;
        }
        // Row 0 becomes the header and every later row a data row.
        for (int r = 0; r < last; ++r) {
            TextRow row;
            for (int col = 0; col < width; ++col)
                row.push_back(CellText(*book, r, col));
            if (r == 0)
                file.header = std::move(row);
            else
                file.rows.push_back(std::move(row));
        }
    } else {
        auto bytes = ReadBytes(path);
        if (!bytes)
            return Error{bytes.error()};
        // A .csv or .txt that holds vCard text is read as vCard; a .vcf without it is refused.
        if (*format == ContactFileFormat::kVCard || LooksLikeVCard(*bytes)) {
            if (!LooksLikeVCard(*bytes))
                return Error{path + " holds no vCard (no BEGIN:VCARD)"};
            file.format = ContactFileFormat::kVCard;
            // The encoding is reported as utf-8-bom when the bytes start with the UTF-8 byte order
            // mark.
            file.encoding = bytes->substr(0, 3) == "\xEF\xBB\xBF" ? "utf-8-bom" : "utf-8";
            VCardRead read = ReadVCards(*bytes);
            file.contacts = std::move(read.contacts);
            file.records = read.cards;
            file.problems = std::move(read.problems);
            // The vCard branch returns here, so the header check below applies to tables only.
            return file;
        }
        auto text = DecodeContactText(*bytes);
        if (!text)
            return Error{path + ": " + text.error()};
        file.encoding = EncodingName(text->encoding);
        std::vector<TextRow> rows = ParseCsv(text->text);
        // The first parsed row becomes the header.
        if (!rows.empty()) {
            file.header = std::move(rows.front());
            rows.erase(rows.begin());
        }
        file.rows = std::move(rows);
    }
    // A table without a header row is refused, and so is an xlsx whose first row is blank, since
    // its width is then 0.
    if (file.header.empty())
        return Error{path + " is empty: a header row naming its columns comes first"};
    file.records = static_cast<int>(file.rows.size());
    file.mapping = GuessMapping(file.header);
    return file;
}

Result<bool> WriteContactFile(const std::string& path, const std::vector<ExchangeContact>& contacts) {
    const auto format = FormatOfPath(path);
    // .xls and .txt files are read but never written.
    if (!format || LowerExtension(path) == "xls" || LowerExtension(path) == "txt")
        return Error{path + ": contacts are exported to .vcf, .csv or .xlsx files"};
    if (*format == ContactFileFormat::kVCard)
        return WriteWhole(path, WriteVCards(contacts));
    std::vector<TextRow> rows{ExportHeader()};
    for (const ExchangeContact& c : contacts)
        rows.push_back(ExportRow(c));
    if (*format == ContactFileFormat::kCsv)
        return WriteWhole(path, WriteCsv(rows));
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    for (const TextRow& row : rows) {
        std::vector<std::string> line;
        for (const std::u16string& cell : row)
            line.push_back(U8(cell));
        cells.push_back(std::move(line));
    }
    // The xlsx goes through its own temporary path, which is removed when writing or renaming
    // fails.
    const std::string temp = path + ".part.xlsx";
    const WorkbookStatus status = WriteNewXlsx(temp, cells);
    if (!status) {
        ::unlink(temp.c_str());
        return Error{path + " cannot be written: " + status.error().message};
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return Error{path + " cannot be written: " + std::strerror(errno)};
    }
    return true;
}

}  // namespace tvk
