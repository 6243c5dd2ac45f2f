/*
 * Reads the first worksheet of an .xlsx into a CellGrid and fills XlsxLayout with the package
 * parts it came from. ReadXlsx checks for a zip archive and explains other input through
 * NotAnXlsx. FindXlsxLayout then follows the package relationships to the workbook part, and the
 * workbook's relationships to the first sheet that is a worksheet and to the shared-strings and
 * calcChain parts. ReadXlsxCells puts the shared strings into the grid's text table, then walks
 * the sheet's rows and cells in document order, working out positions that lack an r attribute
 * from the one before. It stores each cell as text, number or kOther by its t attribute, and size
 * limits stop the read at the first row, column or cell past them.
 */
#include "workbook/xlsx/xlsx_reader.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "workbook/limits.h"
#include "workbook/shared/compound_file.h"
#include "workbook/shared/encryption.h"
#include "workbook/xlsx/cell_ref.h"
#include "workbook/xlsx/xml_util.h"
#include "workbook/xlsx/zip_archive.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;
namespace lim = workbook_limits;

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // resolved part name
};

// The relationships of a part; none when it has no relationship part.
WorkbookResult<std::vector<Relationship>> ReadRelationships(const ZipArchive& zip, const std::string& part) {
    std::vector<Relationship> out;
    // A part without a relationship part gives an empty list, not an error. The package's own
    // relationships are asked for with the empty part name, which RelsPartFor turns into
    // _rels/.rels.
    const std::string relsName = RelsPartFor(part);
    const auto stored = zip.Find(relsName);
    if (!stored)
        return out;
    auto text = zip.Read(*stored, lim::kMaxOtherPartBytes);
    if (!text)
        return text.error();
    pugi::xml_document doc;
    if (auto parsed = xml::Parse(doc, *text, relsName); !parsed)
        return parsed.error();
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node rel = root.first_child(); rel; rel = rel.next_sibling()) {
        if (!xml::Is(rel, "Relationship"))
            continue;
        // External targets point outside the package, so they name no part and are dropped.
        if (std::string_view(xml::Attr(rel, "TargetMode").value()) == "External")
            continue;
        out.push_back(Relationship{xml::Attr(rel, "Id").value(), xml::Attr(rel, "Type").value(),
                                   ResolvePartName(part, xml::Attr(rel, "Target").value())});
    }
    return out;
}

// All text of an element (pugixml splits text around comments and CDATA sections).
std::string AllText(const pugi::xml_node& node) {
    std::string out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
    }
    return out;
}

// A string item (<si> of the shared strings, <is> of an inline string): its text, or the text
// of its runs joined; phonetic guides (<rPh>) are not part of the text.
std::string StringItemText(const pugi::xml_node& item) {
    std::string out;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        // A plain <t> and runs are appended in document order. Only the <t> children of each run
        // count, so run properties add no text.
        if (xml::Is(c, "t")) {
            out += AllText(c);
        } else if (xml::Is(c, "r")) {
            for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling()) {
                if (xml::Is(t, "t"))
                    out += AllText(t);
            }
        }
    }
    // DecodeEscapes runs once, over the joined text of all pieces.
    return xml::DecodeEscapes(out);
}

WorkbookResult<std::vector<std::string>> ReadSharedStrings(const ZipArchive& zip, const std::string& part) {
    std::vector<std::string> out;
    // An empty part name means the workbook has no shared-strings part, which gives an empty
    // table.
    if (part.empty())
        return out;
    pugi::xml_document doc;
    if (auto parsed = xml::ParsePart(doc, zip, part, lim::kMaxSharedStringsBytes); !parsed)
        return parsed.error();
    // Only <si> children are counted, so a string's index is its position among the <si> items,
    // which is what cells of type s refer to.
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
        if (xml::Is(si, "si"))
            out.push_back(StringItemText(si));
    }
    return out;
}

std::optional<uint32_t> ParseUnsigned(std::string_view text) {
    uint64_t v = 0;
    // At most 12 digits keeps v far below the uint64 limit inside the loop. A sign, a space or an
    // empty text is refused, and so is a value past UINT32_MAX after the loop.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

WorkbookError RowTooLarge() {
    return MakeError(Code::kTooLarge, "a cell lies below row 1,048,576, the last row a sheet can have");
}

// An .xlsx that is not a zip archive: an encrypted workbook (a compound file with the
// encrypted package in it), an .xls under the wrong name, or no workbook at all.
WorkbookError NotAnXlsx(std::string_view bytes) {
    // A compound file is reported as encrypted when it opens and holds the encrypted package; any
    // other compound file, including one that fails to open, is reported as an .xls.
    if (CompoundFile::HasSignature(bytes)) {
        if (auto file = CompoundFile::Open(bytes); file && HoldsEncryptedPackage(**file))
            return EncryptedError();
        return MakeError(Code::kNotWorkbook, "this is an .xls workbook, not an .xlsx one");
    }
    return MakeError(Code::kNotWorkbook, "this is not an .xlsx workbook");
}

// The value of a number cell ("13800138000", "1.5E+3"); nothing when it is not a finite number.
std::optional<double> ParseXlsxNumber(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // std::from_chars accepts a leading '-' but not '+', so one '+' is dropped first; "+1.5"
    // parses as 1.5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Characters left after the number refuse it, and isfinite refuses the "inf" and "nan" that
    // from_chars also reads.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// An ISO 8601 date and time ("2024-03-01T12:00:00") as the day number Excel counts from 1899-12-30.
std::optional<double> ParseIsoDate(std::string_view text) {
    // Reads len digits at pos as a number. It gives nothing if the text is too short or a
    // character is not a digit.
    auto number = [&](size_t pos, size_t len) -> std::optional<int> {
        if (pos + len > text.size())
            return std::nullopt;
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    // The date must fill the first 10 characters as YYYY-MM-DD, with month 1 to 12 and day 1 to
    // 31.
    if (!y || !m || !d || text.size() < 10 || text[4] != '-' || text[7] != '-' || *m < 1 || *m > 12 ||
        *d < 1 || *d > 31)
        return std::nullopt;
    // Days from 1970-01-01 of a civil date (Howard Hinnant's algorithm).
    auto days = [](int yy, int mm, int dd) {
        // Counting the year from March puts any leap day at its end, so the day of the year needs
        // no leap test; 146097 is the number of days in a 400-year cycle.
        yy -= mm <= 2;
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    // Only the difference of two day counts is used: 1899-12-30 gives 0 and 1900-01-01 gives 2.
    double serial = days(*y, *m, *d) - days(1899, 12, 30);
    if (text.size() > 10) {
        // A time must follow after a T or a space, with hours at offset 11 and minutes at 14.
        // Seconds at 17 are optional.
        if (text[10] != 'T' && text[10] != ' ')
            return std::nullopt;
        const auto hh = number(11, 2), mi = number(14, 2), ss = number(17, 2);
        if (!hh || !mi || *hh > 23 || *mi > 59)
            return std::nullopt;
        double seconds = *hh * 3600.0 + *mi * 60.0 + (ss ? *ss : 0);
        // Digits after a '.' that follows the seconds add fractions of a second, so 12:00:00.5
        // gives 43200.5 seconds. The serial grows by seconds / 86400, so noon adds 0.5.
        if (ss && text.size() > 19 && text[19] == '.') {
            double scale = 0.1;
            for (size_t i = 20; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
                seconds += (text[i] - '0') * scale;
        }
        serial += seconds / 86400.0;
    }
    return serial;
}

WorkbookResult<XlsxLayout> FindXlsxLayout(const ZipArchive& zip) {
    XlsxLayout layout;
    // The package relationships name the workbook. Matching on the end of the type accepts any
    // namespace before /officeDocument, and without such a relationship xl/workbook.xml is tried.
    auto rootRels = ReadRelationships(zip, "");
    if (!rootRels)
        return rootRels.error();
    for (const auto& rel : *rootRels) {
        if (EndsWith(rel.type, "/officeDocument")) {
            layout.workbookPart = rel.target;
            break;
        }
    }
    if (layout.workbookPart.empty())
        layout.workbookPart = "xl/workbook.xml";
    const auto workbookStored = zip.Find(layout.workbookPart);
    if (!workbookStored)
        return MakeError(Code::kNotWorkbook,
                         "the archive holds no workbook (no " + layout.workbookPart + ")");
    // The name as the archive stores it replaces the requested one, and the workbook's
    // relationship part name is derived from it.
    layout.workbookPart = *workbookStored;
    layout.workbookRelsPart = RelsPartFor(layout.workbookPart);

    auto rels = ReadRelationships(zip, layout.workbookPart);
    if (!rels)
        return rels.error();
    pugi::xml_document doc;
    if (auto parsed = xml::ParsePart(doc, zip, layout.workbookPart, lim::kMaxOtherPartBytes); !parsed)
        return parsed.error();
    const pugi::xml_node sheets = xml::Child(doc.document_element(), "sheets");
    // The loop stops at the first <sheet> whose id attribute matches a relationship of worksheet
    // type; sheets before it whose relationship is of another type are passed over.
    for (pugi::xml_node sheet = sheets.first_child(); sheet && layout.sheetPart.empty();
         sheet = sheet.next_sibling()) {
        if (!xml::Is(sheet, "sheet"))
            continue;
        const std::string id = xml::Attr(sheet, "id", true).value();
        for (const auto& rel : *rels) {
            if (rel.id == id && EndsWith(rel.type, "/worksheet")) {
                layout.sheetPart = rel.target;
                layout.sheetName = sheet.attribute("name").value();
                layout.sheetId = sheet.attribute("sheetId").value();
                break;
            }
        }
    }
    if (layout.sheetPart.empty())
        return MakeError(Code::kNoSheet, "the workbook has no worksheet");
    // A worksheet named in the relationships but absent from the archive is damage, not a workbook
    // without sheets.
    const auto sheetStored = zip.Find(layout.sheetPart);
    if (!sheetStored)
        return MakeError(Code::kDamaged, "the worksheet part " + layout.sheetPart + " is missing");
    layout.sheetPart = *sheetStored;
    for (const auto& rel : *rels) {
        // For shared strings and calcChain, the first relationship of each type whose target is in
        // the archive fills the slot. A missing target leaves the slot empty without an error.
        std::string* slot = EndsWith(rel.type, "/sharedStrings") ? &layout.sharedStringsPart
                            : EndsWith(rel.type, "/calcChain")   ? &layout.calcChainPart
                                                                 : nullptr;
        if (slot && slot->empty()) {
            if (const auto stored = zip.Find(rel.target))
                *slot = *stored;
        }
    }
    return layout;
}

WorkbookStatus ReadXlsxCells(const ZipArchive& zip, const XlsxLayout& layout, CellGrid& grid) {
    auto sst = ReadSharedStrings(zip, layout.sharedStringsPart);
    if (!sst)
        return sst.error();
    // The count is taken before the table moves into the grid; it bounds the indexes of type s
    // cells below.
    const size_t sstCount = sst->size();
    grid.SetTextTable(std::move(*sst));

    pugi::xml_document doc;
    if (auto parsed = xml::ParsePart(doc, zip, layout.sheetPart, lim::kMaxSheetXmlBytes); !parsed)
        return parsed.error();

    const pugi::xml_node sheetData = xml::Child(doc.document_element(), "sheetData");
    // A row or cell without an r attribute takes the position after the previous one: a row after
    // row 5 (index 4) gets index 5, and a cell after column B goes in column C.
    uint32_t nextRow = 0;
    for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
        if (!xml::Is(row, "row"))
            continue;
        uint32_t rowIndex = nextRow;
        if (const pugi::xml_attribute r = row.attribute("r")) {
            const auto n = ParseUnsigned(r.value());
            // A row number that is 0 or not a plain decimal is damage; one past kXlsxRows is a
            // size error.
            if (!n || *n == 0)
                return MakeError(Code::kDamaged, std::string("a row has the number \"") + r.value() + "\"");
            if (*n > lim::kXlsxRows)
                return RowTooLarge();
            rowIndex = *n - 1;
        }
        // This also checks an implicit row, which passes the limit when the previous row was the
        // last one.
        if (rowIndex >= lim::kXlsxRows)
            return RowTooLarge();
        nextRow = rowIndex + 1;
        uint32_t nextCol = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!xml::Is(c, "c"))
                continue;
            uint32_t cellRow = rowIndex, col = nextCol;
            if (const pugi::xml_attribute r = c.attribute("r")) {
                const auto ref = ParseCellRef(r.value(), lim::kXlsxRows, lim::kXlsxColumns);
                // rowTooLarge is checked first, because ParseCellRef then returns a reference
                // without a row. A reference without a column, such as "7", is damage.
                if (ref && ref->rowTooLarge)
                    return RowTooLarge();
                if (!ref || !ref->col)
                    return MakeError(Code::kDamaged,
                                     std::string("a cell has the reference \"") + r.value() + "\"");
                col = *ref->col;
                // A reference with only letters keeps the row of its <row> element.
                if (ref->row)
                    cellRow = *ref->row;
            }
            // This matters for a cell without r, whose column follows the previous one;
            // ParseCellRef already bounds parsed letters.
            if (col >= lim::kXlsxColumns)
                return MakeError(Code::kTooLarge,
                                 "a cell lies right of column XFD, the last column a sheet can have");
            nextCol = col + 1;
            // The row counts as used even when the cell turns out to hold no value.
            grid.NoteUsedRow(cellRow);

            const std::string_view type = c.attribute("t").value();
            pugi::xml_node v = xml::Child(c, "v");
            // A formula no program has calculated yet carries an empty value: no value at all.
            if (v && type != "str" && AllText(v).empty())
                v = pugi::xml_node();
            // An empty <v> of type str is kept as an empty text. Type s is an index into the
            // shared strings; a cell of that type without a value is skipped, but its row was
            // already noted.
            if (type == "s") {
                if (!v)
                    continue;
                const auto index = ParseUnsigned(AllText(v));
                if (!index || *index >= sstCount) {
                    return MakeError(Code::kDamaged, "cell " + FormatCellRef(cellRow, col) +
                                                         " refers to a shared string that does not exist");
                }
                grid.AddText(cellRow, col, *index);
            } else if (type == "inlineStr") {
                // An inline string takes its text from <is>, not <v>; the inner AddText returns
                // the new text's index.
                grid.AddText(cellRow, col, grid.AddText(StringItemText(xml::Child(c, "is"))));
            } else if (type == "str") {
                // For str, a missing <v> is a null node whose text is empty, so the cell holds an
                // empty text.
                grid.AddText(cellRow, col, grid.AddText(xml::DecodeEscapes(AllText(v))));
            } else if (type == "b" || type == "e") {
                // Booleans and errors are kept only as kOther, and only when they have a value.
                if (v)
                    grid.AddOther(cellRow, col);
            } else if (type == "d") {
                if (!v)
                    continue;
                // A date cell holds ISO text. It becomes the day number, or kOther when
                // ParseIsoDate cannot read it.
                if (const auto day = ParseIsoDate(AllText(v))) {
                    grid.AddNumber(cellRow, col, *day);
                } else {
                    grid.AddOther(cellRow, col);
                }
            } else {
                // Type n, no type or any other type: a number, or kOther when the text is not a
                // finite number.
                if (!v)
                    continue;
                if (const auto number = ParseXlsxNumber(AllText(v))) {
                    grid.AddNumber(cellRow, col, *number);
                } else {
                    grid.AddOther(cellRow, col);
                }
            }
            // Checked after each cell, so the sheet is refused at the first cell past the cap.
            if (grid.CellCount() > lim::kMaxCells)
                return MakeError(Code::kTooLarge,
                                 "the sheet holds more than " + std::to_string(lim::kMaxCells) + " cells");
        }
    }
    grid.Finish();
    return Done{};
}

}  // namespace

std::string RelsPartFor(const std::string& part) {
    // xl/workbook.xml gives xl/_rels/workbook.xml.rels, and a name without a folder gives
    // _rels/<name>.rels.
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

std::string ResolvePartName(const std::string& sourcePart, const std::string& target) {
    std::string joined;
    // A target starting with '/' is taken from the package root; any other is joined to the source
    // part's folder.
    if (!target.empty() && target[0] == '/') {
        joined = target.substr(1);
    } else {
        const size_t slash = sourcePart.rfind('/');
        joined = (slash == std::string::npos ? "" : sourcePart.substr(0, slash + 1)) + target;
    }
    // Drop "." and resolve ".." segments.
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits on '/'. Empty segments from doubled or trailing slashes are dropped, and so is a ..
    // with nothing left to remove; xl/worksheets/sheet1.xml with ../drawings/d1.xml gives
    // xl/drawings/d1.xml.
    while (start <= joined.size()) {
        const size_t slash = joined.find('/', start);
        const std::string seg =
            joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

WorkbookStatus ReadXlsx(std::string_view bytes, CellGrid& grid, XlsxLayout& layout) {
    // Only a zip archive can be an .xlsx. Any other input is explained by NotAnXlsx.
    if (!bytes.starts_with("PK"))
        return NotAnXlsx(bytes);
    auto zip = ZipArchive::Open(bytes);
    if (!zip) {
        // Input that does not open as a zip archive is diagnosed the same way; any other open
        // error is passed on.
        if (zip.error().code == Code::kNotWorkbook)
            return NotAnXlsx(bytes);
        return zip.error();
    }
    auto found = FindXlsxLayout(**zip);
    if (!found)
        return found.error();
    // The layout is stored before the cells are read, so it is filled even when reading the cells
    // fails.
    layout = std::move(*found);
    return ReadXlsxCells(**zip, layout, grid);
}

}  // namespace tvk
