/*
 * Guesses a role for each spreadsheet column from its header, turns rows into contacts by those
 * roles, and writes export rows under a header the guess reads back. Guess lowercases and trims a
 * header, then tries its rules in a fixed order, so an earlier rule wins. ContactsFromRows splits
 * each cell on Google's " ::: " joint. It fills each single-value field from the first column that
 * has a value and gathers every phone number. RoleName and RoleOfName share one table, so any name
 * RoleName prints is one RoleOfName accepts.
 */
#include "exchange/column_mapping.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "exchange/person_name.h"

namespace tvk {
namespace {

// Google joins several values of one field with this.
constexpr std::u16string_view kValueJoint = u" ::: ";

// Only ASCII letters are lowered; Chinese headers need no case folding.
std::u16string Lower(std::u16string_view s) {
    std::u16string l(s);
    for (char16_t& c : l) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return l;
}

// Besides spaces and tabs, the ideographic space U+3000 of Chinese text is trimmed.
std::u16string Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\u3000'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\u3000'))
        s.remove_suffix(1);
    return std::u16string(s);
}

bool Has(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

bool IsOneOf(std::u16string_view text, std::initializer_list<std::u16string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

ColumnRole Guess(std::u16string_view header) {
    const std::u16string h = Lower(Trim(header));
    // Google's "Phone 1 - Type", "E-mail 1 - Label": what a value is, not a value.
    if (Has(h, u"- type") || Has(h, u"- label") || Has(h, u"类型") || Has(h, u"fax") || Has(h, u"传真"))
        return ColumnRole::kIgnore;
    // Name headers are matched whole, so "姓" alone is the family name while "姓名" is the full name.
    if (IsOneOf(h, {u"name", u"full name", u"display name", u"fn", u"姓名", u"名称", u"联系人", u"联系人姓名",
                    u"全名"}))
        return ColumnRole::kName;
    if (IsOneOf(h, {u"given name", u"first name", u"名", u"名字"}))
        return ColumnRole::kGivenName;
    if (IsOneOf(h, {u"family name", u"last name", u"surname", u"姓", u"姓氏"}))
        return ColumnRole::kFamilyName;
    if (IsOneOf(h, {u"additional name", u"middle name", u"中间名"}))
        return ColumnRole::kMiddleName;
    // Email is tested before address, so "电子邮件地址", which holds both 邮件 and 地址, is an email column.
    if (Has(h, u"e-mail") || Has(h, u"email") || Has(h, u"邮件") || Has(h, u"邮箱"))
        return ColumnRole::kEmail;
    if (Has(h, u"phone") || Has(h, u"mobile") || Has(h, u"电话") || Has(h, u"手机") || Has(h, u"号码") ||
        IsOneOf(h, {u"tel", u"telephone", u"pager", u"callback", u"寻呼机"}))
        return ColumnRole::kPhone;
    // "Organization 1 - Name" holds both words and is the company; "Organization 1 - Title" has no
    // "name", matches no later rule and is ignored.
    if (Has(h, u"organization") && Has(h, u"name"))
        return ColumnRole::kCompany;
    if (IsOneOf(h, {u"company", u"organization", u"organisation", u"公司", u"单位", u"工作单位"}))
        return ColumnRole::kCompany;
    // A header with "address" counts only if it is the formatted one or has no '-' in it: "Home
    // Address" is taken, "Address 1 - Street" is ignored.
    if ((Has(h, u"address") && (Has(h, u"formatted") || !Has(h, u"-"))) ||
        IsOneOf(h, {u"地址", u"住址", u"家庭住址"}) || IsOneOf(h, {u"home street", u"住宅所在街道"}))
        return ColumnRole::kAddress;
    if (IsOneOf(h, {u"notes", u"note", u"备注", u"附注"}))
        return ColumnRole::kNote;
    return ColumnRole::kIgnore;
}

// Splits a cell on " ::: ", trims each value and drops empty ones: "1 ::: 2" gives two values, an
// empty cell none.
std::vector<std::u16string> Values(std::u16string_view cell) {
    std::vector<std::u16string> values;
    while (true) {
        const size_t cut = cell.find(kValueJoint);
        if (std::u16string v = Trim(cell.substr(0, cut)); !v.empty())
            values.push_back(std::move(v));
        if (cut == std::u16string_view::npos)
            break;
        cell.remove_prefix(cut + kValueJoint.size());
    }
    return values;
}

// One table serves both RoleName and RoleOfName.
constexpr std::pair<ColumnRole, const char*> kRoleNames[] = {
    {ColumnRole::kIgnore, "ignore"},     {ColumnRole::kName, "name"},
    {ColumnRole::kFamilyName, "family"}, {ColumnRole::kGivenName, "given"},
    {ColumnRole::kMiddleName, "middle"}, {ColumnRole::kPhone, "phone"},
    {ColumnRole::kEmail, "email"},       {ColumnRole::kCompany, "company"},
    {ColumnRole::kAddress, "address"},   {ColumnRole::kNote, "note"},
};

}  // namespace

const char* RoleName(ColumnRole role) {
    for (const auto& [r, name] : kRoleNames) {
        if (r == role)
            return name;
    }
    // A value missing from the table prints as "ignore".
    return "ignore";
}

std::optional<ColumnRole> RoleOfName(std::string_view name) {
    for (const auto& [r, n] : kRoleNames) {
        // Matching is exact and case-sensitive: "Phone" is no role.
        if (name == n)
            return r;
    }
    return std::nullopt;
}

std::u16string RoleLabel(ColumnRole role) {
    switch (role) {
        case ColumnRole::kIgnore:
            return u"不导入";
        case ColumnRole::kName:
            return u"姓名";
        case ColumnRole::kFamilyName:
            return u"姓";
        case ColumnRole::kGivenName:
            return u"名";
        case ColumnRole::kMiddleName:
            return u"中间名";
        case ColumnRole::kPhone:
            return u"电话";
        case ColumnRole::kEmail:
            return u"邮箱";
        case ColumnRole::kCompany:
            return u"公司";
        case ColumnRole::kAddress:
            return u"地址";
        case ColumnRole::kNote:
            return u"备注";
    }
    // Reached only for a value outside the enum's members.
    return u"";
}

ColumnMapping GuessMapping(const TextRow& header) {
    ColumnMapping mapping;
    mapping.reserve(header.size());
    // One role per header cell, so mapping[i] belongs to column i.
    for (const std::u16string& h : header)
        mapping.push_back(Guess(h));
    return mapping;
}

std::vector<ExchangeContact> ContactsFromRows(const std::vector<TextRow>& rows, const ColumnMapping& mapping,
                                              int firstRow) {
    std::vector<ExchangeContact> contacts;
    contacts.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const TextRow& row = rows[r];
        ExchangeContact c;
        // The source number is counted for every row, even one skipped later, so it stays the
        // row's number in the file: with firstRow 2, rows[3] is row 5.
        c.source = firstRow + static_cast<int>(r);
        std::u16string family, given, middle;
        bool any = false;
        // Cells past the end of the mapping, and columns a short row lacks, are not read.
        for (size_t col = 0; col < row.size() && col < mapping.size(); ++col) {
            const ColumnRole role = mapping[col];
            if (role == ColumnRole::kIgnore)
                continue;
            const std::vector<std::u16string> values = Values(row[col]);
            if (values.empty())
                continue;
            any = true;
            // Single-value fields keep the first value of the first column that has one; later
            // columns do not overwrite it.
            auto first = [&](std::u16string& field) {
                if (field.empty())
                    field = values.front();
            };
            switch (role) {
                case ColumnRole::kName:
                    first(c.name);
                    break;
                case ColumnRole::kFamilyName:
                    first(family);
                    break;
                case ColumnRole::kGivenName:
                    first(given);
                    break;
                case ColumnRole::kMiddleName:
                    first(middle);
                    break;
                case ColumnRole::kPhone:
                    // Every value of every phone column is kept, in column order.
                    c.phones.insert(c.phones.end(), values.begin(), values.end());
                    break;
                case ColumnRole::kEmail:
                    first(c.email);
                    break;
                case ColumnRole::kCompany:
                    first(c.company);
                    break;
                case ColumnRole::kAddress:
                    first(c.address);
                    break;
                case ColumnRole::kNote:
                    // A note may hold " ::: " of its own: kept whole.
                    if (c.note.empty())
                        c.note = Trim(row[col]);
                    break;
                case ColumnRole::kIgnore:
                    break;
            }
        }
        // A row whose mapped columns are all empty makes no contact.
        if (!any)
            continue;
        // The name parts are used only when no full-name column gave a name.
        if (c.name.empty())
            c.name = JoinName(family, middle, given);
        contacts.push_back(std::move(c));
    }
    return contacts;
}

TextRow ExportHeader() {
    // Guess maps each of these headers back to its role, in the order ExportRow fills them: "Phone
    // 1 - Value" to phone, "Organization 1 - Name" to company, "Address 1 - Formatted" to address.
    return {
        u"Name", u"Phone 1 - Value", u"E-mail 1 - Value", u"Organization 1 - Name", u"Address 1 - Formatted",
        u"Notes"};
}

TextRow ExportRow(const ExchangeContact& c) {
    std::u16string phones;
    for (const std::u16string& p : c.phones) {
        // Numbers are joined with the joint that Values splits on, so on import each becomes a
        // separate value again.
        if (!phones.empty())
            phones += kValueJoint;
        phones += p;
    }
    return {c.name, phones, c.email, c.company, c.address, c.note};
}

}  // namespace tvk
