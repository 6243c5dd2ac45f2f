/*
 * Writes cell values into an existing .xlsx by editing the worksheet XML as text rather than
 * re-serializing it. pugixml parses the sheet to find the target cell, its row and the insertion
 * points. ElementExtent then finds each element's byte range in the same text, and Splices replace
 * or insert only those bytes. WriteXlsx applies every CellWrite in order, each to the previous
 * result, and collects the cells whose formula went. It takes those cells out of the calculation
 * chain, removing the chain's part, relationship and content-type override once it is empty. The
 * map of changed parts then goes to RewriteZip.
 */
#include "workbook/xlsx/xlsx_writer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "workbook/limits.h"
#include "workbook/xlsx/cell_ref.h"
#include "workbook/xlsx/xml_util.h"
#include "workbook/xlsx/zip_archive.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;
namespace lim = workbook_limits;

// Used when an element pugixml found cannot be located again in the text by its offset.
WorkbookError CannotLocate(const std::string& what) {
    return MakeError(Code::kUnsupported, "cannot find " + what + " in the sheet's XML");
}

// Where an element lies in the text: its start tag [begin, startTagEnd), its end tag
// [endTagBegin, end); for an empty element written "<x/>" both end where the start tag ends.
struct Extent {
    size_t begin = 0;
    size_t startTagEnd = 0;
    size_t endTagBegin = 0;
    size_t end = 0;
    bool selfClosing = false;
};

// The end of the tag that starts at `pos` ('<'): the index after its '>', quotes respected.
std::optional<size_t> TagEnd(std::string_view xml, size_t pos) {
    // Tracks the open quote so that a '>' inside an attribute value, as in x="a>b", does not end
    // the tag. An unterminated tag gives nothing.
    char quote = 0;
    for (size_t i = pos + 1; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::nullopt;
}

// The index just past the first `end` at or after `from`, or nothing when `end` never appears.
std::optional<size_t> SkipPast(std::string_view xml, size_t from, std::string_view end) {
    const size_t at = xml.find(end, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    return at + end.size();
}

// The extent of the element whose start tag begins at `begin`.
std::optional<Extent> ElementExtent(std::string_view xml, size_t begin) {
    if (begin >= xml.size() || xml[begin] != '<')
        return std::nullopt;
    Extent e;
    e.begin = begin;
    const auto tagEnd = TagEnd(xml, begin);
    if (!tagEnd)
        return std::nullopt;
    e.startTagEnd = *tagEnd;
    // The character before '>' is '/', so the element is empty ("<x/>"). TagEnd starts scanning at
    // begin + 1, so *tagEnd - 2 is never before `begin`.
    if (xml[*tagEnd - 2] == '/') {
        e.selfClosing = true;
        e.endTagBegin = e.end = *tagEnd;
        return e;
    }
    // Counts open elements until the matching end tag. Comments, CDATA and processing instructions
    // are skipped whole, so a '<' inside them is not taken for a tag. For example, from "<row>" in
    // "<row><c><v>1</v></c></row>", the depth goes 1, 2 ("<c>"), 3 ("<v>"), 2, 1, then 0 at
    // "</row>", which ends the element.
    int depth = 1;
    size_t pos = *tagEnd;
    while (pos < xml.size()) {
        const size_t lt = xml.find('<', pos);
        if (lt == std::string_view::npos)
            return std::nullopt;
        const std::string_view rest = xml.substr(lt);
        std::optional<size_t> next;
        if (rest.starts_with("<!--")) {
            next = SkipPast(xml, lt + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            next = SkipPast(xml, lt + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            next = SkipPast(xml, lt + 2, "?>");
        } else {
            next = TagEnd(xml, lt);
            if (next && rest.starts_with("</")) {
                if (--depth == 0) {
                    e.endTagBegin = lt;
                    e.end = *next;
                    return e;
                }
            } else if (next && xml[*next - 2] != '/') {
                ++depth;
            }
        }
        if (!next)
            return std::nullopt;
        pos = *next;
    }
    return std::nullopt;
}

std::optional<Extent> ExtentOf(std::string_view xml, const pugi::xml_node& node) {
    // pugixml's offset_debug points at the element's name, one past its '<', so the start tag
    // begins one byte earlier. It gives -1 when no offset is known. The offsets mean something
    // only because `xml` is the exact text the document was parsed from.
    const ptrdiff_t nameAt = node.offset_debug();
    if (nameAt <= 0)
        return std::nullopt;
    return ElementExtent(xml, static_cast<size_t>(nameAt - 1));
}

// "x:row" -> "x:".
std::string PrefixOf(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    // Keeps the colon, so new elements can be written with the same namespace prefix as their
    // siblings. An unprefixed name gives an empty prefix.
    return colon ? std::string(name, static_cast<size_t>(colon - name + 1)) : std::string();
}

// A start tag from the element's attributes, with some replaced, added (at the end, in the
// order given) or left out (an empty value).
std::string StartTag(const pugi::xml_node& node, const std::vector<std::pair<std::string, std::string>>& set,
                     bool selfClosing) {
    // Existing attributes keep their order. For example, `<row r="3" spans="1:2" ht="15">` with
    // {{"spans","1:4"}} gives `<row r="3" spans="1:4" ht="15">`.
    std::string out = "<";
    out += node.name();
    std::vector<bool> used(set.size(), false);
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string value = a.value();
        bool drop = false;
        for (size_t i = 0; i < set.size(); ++i) {
            // When a name appears twice in `set`, the later entry decides the value.
            if (set[i].first == a.name()) {
                used[i] = true;
                value = set[i].second;
                drop = value.empty();
            }
        }
        if (!drop)
            out += " " + std::string(a.name()) + "=\"" + xml::EscapeAttribute(value) + "\"";
    }
    for (size_t i = 0; i < set.size(); ++i) {
        if (!used[i] && !set[i].second.empty())
            out += " " + set[i].first + "=\"" + xml::EscapeAttribute(set[i].second) + "\"";
    }
    out += selfClosing ? "/>" : ">";
    return out;
}

std::string FormatNumber(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// The content of a new cell: its value, with the attributes that go with it.
std::string CellXml(const std::string& prefix, const std::string& ref,
                    const std::vector<std::pair<std::string, std::string>>& keep, const CellWrite& w) {
    // The kept attributes follow "r". The type attribute comes last, and only for text; a number
    // gets no "t", which makes it numeric by default.
    std::string out = "<" + prefix + "c r=\"" + ref + "\"";
    for (const auto& [name, value] : keep)
        out += " " + name + "=\"" + xml::EscapeAttribute(value) + "\"";
    if (w.isText) {
        // Leading or trailing whitespace gets xml:space="preserve", so XML readers do not strip
        // it. For example, " a" is written as `<t xml:space="preserve"> a</t>`.
        const bool spaces = !w.text.empty() && (std::isspace(static_cast<unsigned char>(w.text.front())) ||
                                                std::isspace(static_cast<unsigned char>(w.text.back())));
        out += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t" +
               (spaces ? " xml:space=\"preserve\"" : "") + ">" + xml::Escape(w.text) + "</" + prefix +
               "t></" + prefix + "is></" + prefix + "c>";
    } else {
        out += "><" + prefix + "v>" + FormatNumber(w.number) + "</" + prefix + "v></" + prefix + "c>";
    }
    return out;
}

// The two true spellings of an XML Schema boolean. A missing attribute, or any other value, counts
// as false.
bool IsTrue(const pugi::xml_attribute& a) {
    const std::string_view v = a.value();
    return v == "1" || v == "true";
}

// The style a new cell takes: its row's when the row has one of its own, else its column's.
std::string NewCellStyle(const pugi::xml_node& worksheet, const pugi::xml_node& row, uint32_t col) {
    // A row's "s" counts only when the row marks customFormat as true.
    if (row && IsTrue(row.attribute("customFormat")) && row.attribute("s"))
        return row.attribute("s").value();
    const pugi::xml_node cols = xml::Child(worksheet, "cols");
    for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
        if (!xml::Is(c, "col"))
            continue;
        const uint32_t min = c.attribute("min").as_uint(0), max = c.attribute("max").as_uint(0);
        // The col elements number columns from 1, while `col` counts from 0. For example, col 2
        // (C) falls in `<col min="2" max="5" style="7"/>` and takes "7". The first matching col
        // wins, and style 0 is passed over as the default. An empty result means the new cell gets
        // no "s" at all.
        if (col + 1 >= min && col + 1 <= max && c.attribute("style") && c.attribute("style").as_uint(0) != 0)
            return c.attribute("style").value();
    }
    return "";
}

// Replaces [begin, end) of the original text with `text`; when begin equals end, the text is
// inserted.
struct Splice {
    size_t begin;
    size_t end;
    std::string text;
};

// Every offset refers to the original text, and splices must not overlap. For example, "abcdef"
// with {4,4,"X"} and {1,2,"Y"} sorts to "a" + "Y" + "cd" + "X" + "ef", giving "aYcdXef".
std::string ApplySplices(std::string_view xml, std::vector<Splice> splices) {
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(xml.size() + 256);
    size_t pos = 0;
    for (const Splice& s : splices) {
        out.append(xml.substr(pos, s.begin - pos));
        out += s.text;
        pos = s.end;
    }
    out.append(xml.substr(pos));
    return out;
}

// The span hint of a row ("1:4", or several "1:3 5:9") widened to take column `col`.
std::optional<std::string> WidenedSpans(std::string_view spans, uint32_t col) {
    // All ranges fold into one lowest-to-highest range. For example, "1:3 5:9" with col 11 (column
    // 12) gives "1:12". A column inside [lo, hi], even one in a gap such as 4, leaves the hint
    // unchanged. Any piece that does not parse as "a:b" also leaves it unchanged. An empty hint
    // becomes "c:c".
    uint32_t lo = UINT32_MAX, hi = 0;
    size_t pos = 0;
    while (pos < spans.size()) {
        while (pos < spans.size() && spans[pos] == ' ')
            ++pos;
        // A missing space gives npos, so the piece runs to the end of the text.
        const size_t end = std::min(spans.find(' ', pos), spans.size());
        const std::string_view one = spans.substr(pos, end - pos);
        const size_t colon = one.find(':');
        if (!one.empty()) {
            uint32_t a = 0, b = 0;
            if (colon == std::string_view::npos ||
                std::from_chars(one.data(), one.data() + colon, a).ec != std::errc() ||
                std::from_chars(one.data() + colon + 1, one.data() + one.size(), b).ec != std::errc())
                return std::nullopt;
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
        pos = end;
    }
    const uint32_t c = col + 1;
    if (lo != UINT32_MAX && c >= lo && c <= hi)
        return std::nullopt;  // already covered
    if (lo == UINT32_MAX)
        lo = hi = c;
    return std::to_string(std::min(lo, c)) + ":" + std::to_string(std::max(hi, c));
}

// The sheet's dimension ("A1:D10") taking the cell too; nothing when unchanged.
std::optional<std::string> WidenedDimension(std::string_view ref, bool sheetHadCells, uint32_t row,
                                            uint32_t col) {
    // Rows and columns count from zero, as the write does. On a sheet that had no cells, the old
    // ref is ignored and the dimension becomes the new cell alone.
    uint32_t r0 = row, c0 = col, r1 = row, c1 = col;
    if (sheetHadCells) {
        const size_t colon = ref.find(':');
        const auto a = ParseCellRef(ref.substr(0, colon), lim::kXlsxRows, lim::kXlsxColumns);
        const auto b = colon == std::string_view::npos
                           ? a
                           : ParseCellRef(ref.substr(colon + 1), lim::kXlsxRows, lim::kXlsxColumns);
        // A ref that does not parse, or lacks a row or column at either end, falls back to the new
        // cell alone. For example, "A1:D10" with the cell at row 11, col 5 (F12) gives "A1:F12".
        if (a && b && a->row && a->col && b->row && b->col) {
            r0 = std::min(r0, *a->row);
            c0 = std::min(c0, *a->col);
            r1 = std::max(r1, *b->row);
            c1 = std::max(c1, *b->col);
        }
    }
    std::string out = FormatCellRef(r0, c0);
    if (r0 != r1 || c0 != c1)
        out += ":" + FormatCellRef(r1, c1);
    // A single cell is written without a colon, so an unchanged "A1" compares equal and yields
    // nothing.
    if (out == ref)
        return std::nullopt;
    return out;
}

bool StartsUtf8(std::string_view xml) {
    // A UTF-8 byte order mark settles the question before any declaration is read.
    if (xml.starts_with("\xEF\xBB\xBF"))
        return true;
    // A UTF-16 byte order mark (FF or FE first), or a zero byte among the first two, signals a
    // wider encoding.
    if (xml.size() >= 2 && (static_cast<unsigned char>(xml[0]) == 0xFF ||
                            static_cast<unsigned char>(xml[0]) == 0xFE || xml[0] == 0 || xml[1] == 0))
        return false;
    if (xml.starts_with("<?xml")) {
        const size_t end = xml.find("?>");
        std::string decl(xml.substr(0, end));
        std::transform(decl.begin(), decl.end(), decl.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        // The lowercased declaration must either name no encoding, which means UTF-8 by default,
        // or mention "utf-8" after the word "encoding". Without "?>", the whole text is scanned.
        const size_t enc = decl.find("encoding");
        return enc == std::string::npos || decl.find("utf-8", enc) != std::string::npos;
    }
    return true;
}

}  // namespace

WorkbookResult<SheetPatch> PatchSheetXml(std::string_view xml, const CellWrite& w) {
    // Rejects writes outside the sheet and numbers that FormatNumber cannot write. Both checks
    // come before any parsing.
    if (w.row >= lim::kXlsxRows || w.col >= lim::kXlsxColumns)
        return MakeError(Code::kTooLarge, "cell " + FormatCellRef(w.row, w.col) + " lies outside a sheet");
    if (!w.isText && !std::isfinite(w.number))
        return MakeError(Code::kUnsupported, "a cell cannot hold an infinite number");
    if (!StartsUtf8(xml))
        return MakeError(Code::kUnsupported, "the sheet's XML is not in UTF-8");
    pugi::xml_document doc;
    // Forcing UTF-8 keeps pugixml from converting the text, so the node offsets are byte offsets
    // into `xml` itself. StartsUtf8 has already rejected text in any other encoding.
    if (auto parsed = xml::Parse(doc, xml, "worksheet", pugi::encoding_utf8); !parsed)
        return parsed.error();
    const pugi::xml_node worksheet = doc.document_element();
    const pugi::xml_node sheetData = xml::Child(worksheet, "sheetData");
    if (!sheetData)
        return CannotLocate("the cell table");
    const std::string ref = FormatCellRef(w.row, w.col);

    // Find the cell as the reader numbers rows and cells (the last one wins when a file names a
    // cell twice), and the row element it would go in: the last one with the row's number.
    pugi::xml_node row, rowAfter, cell, cellAfter;
    bool sheetHadCells = false;
    uint32_t nextRow = 0;
    auto columnOf = [](const pugi::xml_node& c,
                       uint32_t next) -> std::pair<uint32_t, std::optional<uint32_t>> {
        if (c.attribute("r")) {
            const auto parsed = ParseCellRef(c.attribute("r").value(), lim::kXlsxRows, lim::kXlsxColumns);
            if (parsed && parsed->col)
                return {*parsed->col, parsed->row};
        }
        return {next, std::nullopt};
    };
    // A row's "r" counts from 1; a row without one, or with 0, follows the row before it. For
    // example, rows r="3", (none) and r="7" get indices 2, 3 and 6. `row` ends as the last row
    // with the target index, and `rowAfter` as the first row with a larger one.
    for (pugi::xml_node r = sheetData.first_child(); r; r = r.next_sibling()) {
        if (!xml::Is(r, "row"))
            continue;
        const uint32_t number = r.attribute("r").as_uint(0);
        const uint32_t index = number > 0 ? number - 1 : nextRow;
        nextRow = index + 1;
        if (index == w.row) {
            row = r;
        } else if (index > w.row && !rowAfter) {
            rowAfter = r;
        }
        uint32_t nextCol = 0;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (!xml::Is(c, "c"))
                continue;
            sheetHadCells = true;
            const auto [col, refRow] = columnOf(c, nextCol);
            nextCol = col + 1;
            // A cell's own "r" names its row and overrides the index of the row element that holds
            // it. A cell without one takes the row element's index.
            if (col == w.col && refRow.value_or(index) == w.row)
                cell = c;
        }
    }
    // Only when the cell is missing and its row exists: the first cell with a larger column marks
    // where the new cell goes, keeping the columns in order.
    if (!cell && row) {
        uint32_t nextCol = 0;
        for (pugi::xml_node c = row.first_child(); c && !cellAfter; c = c.next_sibling()) {
            if (!xml::Is(c, "c"))
                continue;
            const uint32_t col = columnOf(c, nextCol).first;
            nextCol = col + 1;
            if (col > w.col)
                cellAfter = c;
        }
    }

    SheetPatch patch;
    std::vector<Splice> splices;
    if (cell) {
        const pugi::xml_node f = xml::Child(cell, "f");
        if (f) {
            const std::string_view kind = f.attribute("t").value();
            const std::string_view range = f.attribute("ref").value();
            // A formula that heads a shared group, spans an array of more than one cell, or builds
            // a data table is refused. An array whose ref is a single cell, such as "C3:C3", does
            // not count. A shared formula without a ref, or a plain formula, is simply dropped.
            const bool sharesWithOthers =
                (kind == "shared" && !range.empty()) ||
                (kind == "array" && range.find(':') != std::string_view::npos &&
                 range.substr(0, range.find(':')) != range.substr(range.find(':') + 1)) ||
                kind == "dataTable";
            if (sharesWithOthers) {
                return MakeError(Code::kCellInUse, "cell " + ref +
                                                       " holds a formula that other cells share; it is "
                                                       "left as it is");
            }
            patch.droppedFormula = true;
        }
        const auto extent = ExtentOf(xml, cell);
        if (!extent)
            return CannotLocate("cell " + ref);
        // The value's own attributes go (type, cell and value metadata); style and the rest stay.
        std::vector<std::pair<std::string, std::string>> keep;
        // "r" is written first by CellXml from `ref`, and "t" only for text. "cm" and "vm" belong
        // to the old value. "s" and any other attribute are carried over. The whole old element,
        // its formula and value children included, is replaced.
        for (pugi::xml_attribute a = cell.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (name != "r" && name != "t" && name != "cm" && name != "vm")
                keep.emplace_back(a.name(), a.value());
        }
        splices.push_back({extent->begin, extent->end, CellXml(PrefixOf(cell), ref, keep, w)});
    } else if (row) {
        const auto rowExtent = ExtentOf(xml, row);
        if (!rowExtent)
            return CannotLocate("row " + std::to_string(w.row + 1));
        std::vector<std::pair<std::string, std::string>> keep;
        if (const std::string style = NewCellStyle(worksheet, row, w.col); !style.empty())
            keep.emplace_back("s", style);
        const std::string newCell = CellXml(PrefixOf(row), ref, keep, w);
        std::vector<std::pair<std::string, std::string>> rowAttrs;
        if (const pugi::xml_attribute spans = row.attribute("spans")) {
            if (const auto widened = WidenedSpans(spans.value(), w.col))
                rowAttrs.emplace_back("spans", *widened);
        }
        // An empty row such as `<row r="5"/>` is rewritten whole with an end tag around the new
        // cell. Its attributes stay, with the widened spans when there are any.
        if (rowExtent->selfClosing) {
            splices.push_back({rowExtent->begin, rowExtent->end,
                               StartTag(row, rowAttrs, false) + newCell + "</" + row.name() + ">"});
        } else {
            // Only the start tag is rebuilt, and only when the span hint changed. Every other byte
            // of the row stays.
            if (!rowAttrs.empty())
                splices.push_back({rowExtent->begin, rowExtent->startTagEnd, StartTag(row, rowAttrs, false)});
            size_t at = rowExtent->endTagBegin;
            if (cellAfter) {
                const auto after = ExtentOf(xml, cellAfter);
                if (!after)
                    return CannotLocate("the cells of row " + std::to_string(w.row + 1));
                at = after->begin;
            }
            splices.push_back({at, at, newCell});
        }
    } else {
        // The new row carries only "r" and the cell. Inserting it before `rowAfter` keeps the rows
        // in ascending order; otherwise it goes at the end of sheetData.
        const std::string prefix = PrefixOf(sheetData);
        std::vector<std::pair<std::string, std::string>> keep;
        if (const std::string style = NewCellStyle(worksheet, pugi::xml_node(), w.col); !style.empty())
            keep.emplace_back("s", style);
        const std::string newRow = "<" + prefix + "row r=\"" + std::to_string(w.row + 1) + "\">" +
                                   CellXml(prefix, ref, keep, w) + "</" + prefix + "row>";
        const auto dataExtent = ExtentOf(xml, sheetData);
        if (!dataExtent)
            return CannotLocate("the cell table");
        if (rowAfter) {
            const auto after = ExtentOf(xml, rowAfter);
            if (!after)
                return CannotLocate("row " + std::string(rowAfter.attribute("r").value()));
            splices.push_back({after->begin, after->begin, newRow});
        } else if (dataExtent->selfClosing) {
            // An empty `<sheetData/>` is expanded around the new row, keeping its own attributes.
            splices.push_back({dataExtent->begin, dataExtent->end,
                               StartTag(sheetData, {}, false) + newRow + "</" + sheetData.name() + ">"});
        } else {
            splices.push_back({dataExtent->endTagBegin, dataExtent->endTagBegin, newRow});
        }
    }

    // The dimension stays true: it covers the new cell too.
    if (const pugi::xml_node dimension = xml::Child(worksheet, "dimension")) {
        if (const auto widened =
                WidenedDimension(dimension.attribute("ref").value(), sheetHadCells, w.row, w.col)) {
            const auto extent = ExtentOf(xml, dimension);
            if (!extent)
                return CannotLocate("the dimension");
            // Only the start tag is replaced. The empty-element form stays, so `<dimension
            // ref="A1"/>` keeps its "/>".
            splices.push_back({extent->begin, extent->startTagEnd,
                               StartTag(dimension, {{"ref", *widened}}, extent->selfClosing)});
        }
    }
    // At most three splices arise, all against the untouched input: the cell or row, the row's
    // start tag, and the dimension.
    patch.xml = ApplySplices(xml, std::move(splices));
    return patch;
}

WorkbookResult<std::optional<std::string>> RemoveCalcChainEntry(std::string_view text,
                                                                const std::string& sheetId,
                                                                const std::string& ref) {
    pugi::xml_document doc;
    if (auto parsed = xml::Parse(doc, text, "calcChain"); !parsed)
        return parsed.error();
    pugi::xml_node chain = doc.document_element();
    // Each entry's "i" gives its sheet number and carries forward to later entries without one.
    // Entries before any "i" count as sheet "0".
    std::string current = "0";  // an entry without "i" belongs to the sheet of the one before
    bool removed = false, anyLeft = false;
    for (pugi::xml_node c = chain.first_child(); c;) {
        // `next` is taken before anything is removed, because `c` may leave the tree.
        const pugi::xml_node next = c.next_sibling();
        if (!xml::Is(c, "c")) {
            c = next;
            continue;
        }
        if (const pugi::xml_attribute i = c.attribute("i"))
            current = i.value();
        // Only the first entry matching both the sheet and the cell is removed. The cell is
        // matched by exact text.
        if (!removed && current == sheetId && std::string_view(c.attribute("r").value()) == ref) {
            // The sheet number carries over to the next entry when that one relies on it.
            pugi::xml_node follower = next;
            while (follower && !xml::Is(follower, "c"))
                follower = follower.next_sibling();
            // For example, with entries (i="1", r="A1") and (r="B1"), removing A1 puts i="1" on B1
            // so that it stays with sheet 1. When the removed entry had no "i", the follower
            // already inherits the same sheet from an earlier entry.
            if (c.attribute("i") && follower && !follower.attribute("i"))
                follower.prepend_attribute("i").set_value(current.c_str());
            chain.remove_child(c);
            removed = true;
        } else {
            anyLeft = true;
        }
        c = next;
    }
    // With nothing removed, the input comes back byte for byte and is not re-serialized. WriteXlsx
    // relies on that to see that no change is needed.
    if (!removed)
        return std::optional<std::string>(std::string(text));
    if (!anyLeft)
        return std::optional<std::string>();
    return std::optional<std::string>(xml::Serialize(doc));
}

namespace {

// The package without the calculation chain: its part, its relationship and its content type.
WorkbookStatus DropCalcChain(const ZipArchive& zip, const XlsxLayout& layout,
                             std::map<std::string, std::optional<std::string>>& changes) {
    // A null entry tells RewriteZip to leave the part out of the archive.
    changes[layout.calcChainPart] = std::nullopt;
    pugi::xml_document relsDoc;
    if (auto parsed = xml::ParsePart(relsDoc, zip, layout.workbookRelsPart, lim::kMaxOtherPartBytes); !parsed)
        return parsed.error();
    for (pugi::xml_node rel = relsDoc.document_element().first_child(); rel;) {
        const pugi::xml_node next = rel.next_sibling();
        // Targets resolve against the workbook part, so a relative "calcChain.xml" and an absolute
        // "/xl/calcChain.xml" both match the chain's part name.
        if (xml::Is(rel, "Relationship") &&
            ResolvePartName(layout.workbookPart, rel.attribute("Target").value()) == layout.calcChainPart)
            relsDoc.document_element().remove_child(rel);
        rel = next;
    }
    // The relationships part is written back even when no relationship matched.
    changes[layout.workbookRelsPart] = xml::Serialize(relsDoc);
    if (const auto typesName = zip.Find("[Content_Types].xml")) {
        pugi::xml_document typesDoc;
        if (auto parsed = xml::ParsePart(typesDoc, zip, *typesName, lim::kMaxOtherPartBytes); !parsed)
            return parsed.error();
        // Content-type overrides name parts absolutely, with a leading "/", and the comparison
        // ignores case.
        const std::string partName = "/" + layout.calcChainPart;
        for (pugi::xml_node o = typesDoc.document_element().first_child(); o;) {
            const pugi::xml_node next = o.next_sibling();
            if (xml::Is(o, "Override") && strcasecmp(o.attribute("PartName").value(), partName.c_str()) == 0)
                typesDoc.document_element().remove_child(o);
            o = next;
        }
        changes[*typesName] = xml::Serialize(typesDoc);
    }
    return Done{};
}

}  // namespace

WorkbookResult<std::string> WriteXlsx(std::string_view original, const XlsxLayout& layout,
                                      const std::vector<CellWrite>& writes) {
    // Any failing step returns its error, and no archive is produced.
    auto zip = ZipArchive::Open(original);
    if (!zip)
        return zip.error();
    auto sheet = (*zip)->Read(layout.sheetPart, lim::kMaxSheetXmlBytes);
    if (!sheet)
        return sheet.error();
    std::string xml = std::move(*sheet);
    std::vector<std::string> formulasGone;
    // Each write sees the result of the ones before it, so of two writes to one cell the later
    // wins. The first of them has already removed any formula.
    for (const CellWrite& w : writes) {
        auto patched = PatchSheetXml(xml, w);
        if (!patched)
            return patched.error();
        xml = std::move(patched->xml);
        if (patched->droppedFormula)
            formulasGone.push_back(FormatCellRef(w.row, w.col));
    }
    std::map<std::string, std::optional<std::string>> changes;
    changes[layout.sheetPart] = std::move(xml);
    // The chain is read only when a formula went and the workbook has a chain.
    if (!formulasGone.empty() && !layout.calcChainPart.empty()) {
        auto chain = (*zip)->Read(layout.calcChainPart, lim::kMaxOtherPartBytes);
        if (!chain)
            return chain.error();
        std::optional<std::string> left = *chain;
        for (const std::string& ref : formulasGone) {
            // An emptied chain has nothing more to remove.
            if (!left)
                break;
            auto next = RemoveCalcChainEntry(*left, layout.sheetId, ref);
            if (!next)
                return next.error();
            left = std::move(*next);
        }
        if (left) {
            // Recorded only when it differs, so a chain without matching entries keeps its stored
            // bytes.
            if (*left != std::string_view(*chain))
                changes[layout.calcChainPart] = std::move(left);
        } else if (auto dropped = DropCalcChain(**zip, layout, changes); !dropped) {
            return dropped.error();
        }
    }
    return RewriteZip(original, changes);
}

}  // namespace tvk
