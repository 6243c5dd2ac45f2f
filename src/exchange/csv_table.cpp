/*
 * Converts between text and rows of fields. ParseCsv walks the text one code unit at a time and
 * tracks whether it is inside quotes. WriteCsv emits comma-separated UTF-8 with a BOM and CRLF
 * line ends.
 */
#include "exchange/csv_table.h"

#include "common/text.h"

namespace tvk {

std::vector<TextRow> ParseCsv(std::u16string_view text) {
    const size_t firstEnd = text.find(u'\n');
    const std::u16string_view first = text.substr(0, firstEnd);
    // The separator is a tab only when the first line has a tab and no comma: a header of Name, a
    // tab, then Phone is read as tab-separated, while one that also holds a comma is not.
    const char16_t sep =
        first.find(u',') == std::u16string_view::npos && first.find(u'\t') != std::u16string_view::npos
            ? u'\t'
            : u',';
    std::vector<TextRow> rows;
    TextRow row;
    std::u16string field;
    bool quoted = false, fieldStarted = false;
    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        // A blank line is no row.
        if (!(row.size() == 1 && row[0].empty()))
            rows.push_back(std::move(row));
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one quote and a single quote closes quoting. CR,
            // LF and separators are kept as text, so a quoted field can span lines.
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\n') {
            endRow();
        } else if (c == u'\r') {
            continue;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Flushes a last row that has no closing line feed; after a trailing LF nothing is pending, so
    // no empty row is added.
    if (fieldStarted || !field.empty() || !row.empty())
        endRow();
    return rows;
}

std::string WriteCsv(const std::vector<TextRow>& rows) {
    std::string out = "\xEF\xBB\xBF";
    for (const TextRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += ',';
            // A field is quoted when it holds a comma, quote, CR or LF, or begins or ends with a
            // blank; a"b is written as "a""b".
            const std::string f = U8(row[i]);
            if (f.find_first_of(",\"\r\n") == std::string::npos &&
                (f.empty() || (f.front() != ' ' && f.back() != ' '))) {
                out += f;
                continue;
            }
            out += '"';
            for (char ch : f) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace tvk
