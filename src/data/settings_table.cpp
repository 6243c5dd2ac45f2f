/*
 * Reads and writes the settings row of table_set, mapping its columns onto CTvkDataSet fields.
 * Read selects the columns that kColumns lists, and Save writes every setting except the id back
 * into row 1 through named parameters.
 */
#include "data/settings_table.h"

#include "data/columns.h"
#include "data/user_database.h"

namespace tvk {
namespace {

using S = CTvkDataSet;
// The select list and the record read both come from this table. A new setting added here is read
// back, but Save's hand-written statement must gain it as well.
constexpr Column<S> kColumns[] = {
    {"id", &S::id},
    {"fcode", &S::fcode},
    {"ccode", &S::ccode},
    {"ip_switch", &S::ip_switch},
    {"ip_no", &S::ip_no},
    {"shortcut", &S::shortcut},
    {"remind_switch", &S::remind_switch},
    {"proxy_ip", &S::proxy_ip},
    {"proxy_port", &S::proxy_port},
    {"rec_contrl", &S::rec_contrl},
    {"rec_auto", &S::rec_auto},
};
constexpr int kSettingsRow = 1;

}  // namespace

CTvkDataSet SettingsTable::Read() {
    static const std::string sql = "select " + SelectList<S>(kColumns) + " from table_set";
    Statement s = db_.Prepare(sql);
    // Assigned from the columns even without a row: a missing row gives "" and 0 everywhere.
    return ReadFirstRow(s, [](const Statement& row) { return ReadRecord<S>(row, kColumns); });
}

bool SettingsTable::Save(const CTvkDataSet& set) {
    Statement s = db_.Prepare(
        "update table_set set fcode=:fcode, ccode=:ccode, ip_switch=:ip_switch, ip_no=:ip_no,"
        " shortcut=:shortcut, remind_switch=:remind_switch, proxy_ip=:proxy_ip, proxy_port=:proxy_port,"
        " rec_contrl=:rec_contrl, rec_auto=:rec_auto where id=:id");
    s.Bind(":fcode", set.fcode).Bind(":ccode", set.ccode).Bind(":ip_switch", set.ip_switch);
    s.Bind(":ip_no", set.ip_no).Bind(":shortcut", set.shortcut).Bind(":remind_switch", set.remind_switch);
    s.Bind(":proxy_ip", set.proxy_ip).Bind(":proxy_port", set.proxy_port).Bind(":rec_contrl", set.rec_contrl);
    // The id comes from kSettingsRow, not set.id, so a record read from a table with no row (id 0)
    // still saves to row 1.
    s.Bind(":rec_auto", set.rec_auto).Bind(":id", kSettingsRow);
    return s.Run();
}

}  // namespace tvk
