#pragma once
// Contact files in and out, the format named by the extension: .vcf (vCard), .csv, .xlsx (and
// .xls to read). A spreadsheet is read into its header and rows, so the user can correct the
// column mapping before the rows become people.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "exchange/column_mapping.h"
#include "exchange/csv_table.h"
#include "exchange/exchange_contact.h"

namespace tvk {

enum class ContactFileFormat { kVCard, kCsv, kXlsx };

const char* FormatName(ContactFileFormat format);
// By the extension, case ignored; nothing for any other.
std::optional<ContactFileFormat> FormatOfPath(const std::string& path);

struct ContactFile {
    ContactFileFormat format = ContactFileFormat::kVCard;
    std::string encoding;                   // "utf-8", "utf-8-bom", "gbk", "utf-16"; "" for .xlsx
    std::vector<ExchangeContact> contacts;  // a vCard's people
    int records = 0;                        // cards, or rows under the header
    TextRow header;                         // a spreadsheet's first row
    std::vector<TextRow> rows;              // and the rows under it
    ColumnMapping mapping;                  // the guess from the header
    std::vector<std::string> problems;      // parts left out and why

    // The people of the file: a vCard's, or the rows read through `mapping` (the guess when
    // empty).
    std::vector<ExchangeContact> People(const ColumnMapping& mapping = {}) const;
};

// Reads `path`; fails with a message the user can act on (missing file, unknown extension, not
// a contact file, not text).
Result<ContactFile> ReadContactFile(const std::string& path);

// Writes the contacts to `path` in the format of its extension (vCard 3.0 UTF-8; CSV UTF-8 with
// BOM in Google's columns; .xlsx with the same columns). The file appears whole or not at all.
Result<bool> WriteContactFile(const std::string& path, const std::vector<ExchangeContact>& contacts);

}  // namespace tvk
