#pragma once
// Comma-separated text as spreadsheets write it (RFC 4180): quoted fields with doubled quotes and
// line breaks inside, CRLF or LF. A file whose first line holds tabs and no commas is read as
// tab-separated.
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

using TextRow = std::vector<std::u16string>;

std::vector<TextRow> ParseCsv(std::u16string_view text);

// UTF-8 with a BOM (so spreadsheet programs take it for UTF-8), CRLF, fields quoted where needed.
std::string WriteCsv(const std::vector<TextRow>& rows);

}  // namespace tvk
