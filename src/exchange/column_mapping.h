#pragma once
// Which column of a contact spreadsheet holds what. Guessed from the header (Google's export:
// "Name", "Given Name", "Family Name", "Phone 1 - Value" with " ::: " between several values;
// Outlook's in English and in Chinese: "First Name", "Mobile Phone", "移动电话", "商务电话",
// "电子邮件地址", "附注"...; this program's own), and corrected by the user before an import.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_table.h"
#include "exchange/exchange_contact.h"

namespace tvk {

enum class ColumnRole {
    kIgnore,
    kName,
    kFamilyName,
    kGivenName,
    kMiddleName,
    kPhone,
    kEmail,
    kCompany,
    kAddress,
    kNote
};

using ColumnMapping = std::vector<ColumnRole>;  // one role per column of the header

// The role's name on the command line and in reports ("phone"), and back (nothing when unknown).
const char* RoleName(ColumnRole role);
std::optional<ColumnRole> RoleOfName(std::string_view name);
// The role's label in the import window ("电话").
std::u16string RoleLabel(ColumnRole role);

ColumnMapping GuessMapping(const TextRow& header);

// The people of the rows under the header, as the mapping reads them; `firstRow` is the number
// of rows[0] in the file (the header being row 1) for the report. Rows with nothing in any
// mapped column are no people.
std::vector<ExchangeContact> ContactsFromRows(const std::vector<TextRow>& rows, const ColumnMapping& mapping,
                                              int firstRow = 2);

// The header this program exports, which GuessMapping reads back: Google's columns.
TextRow ExportHeader();
// One row per contact of ExportHeader()'s columns (several numbers joined by " ::: ").
TextRow ExportRow(const ExchangeContact& contact);

}  // namespace tvk
