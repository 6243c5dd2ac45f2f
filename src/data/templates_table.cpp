/*
 * Lists, saves and deletes the SMS templates in table_template, reading rows through kColumns and
 * writing through named parameters. No statement names ":account", so every account sees and
 * changes the same templates.
 */
#include "data/templates_table.h"

#include "data/columns.h"
#include "data/user_database.h"

namespace tvk {
namespace {

using T = CTvkDataTempSMS;
constexpr Column<T> kColumns[] = {{"id", &T::id}, {"title", &T::title}, {"content", &T::content}};

}  // namespace

std::vector<CTvkDataTempSMS> TemplatesTable::List() {
    static const std::string sql =
        "select " + SelectList<T>(kColumns) + " from table_template order by id desc";
    Statement s = db_.Prepare(sql);
    return ReadRows(s, [](const Statement& row) { return ReadRecord<T>(row, kColumns); });
}

bool TemplatesTable::Save(const CTvkDataTempSMS& temp) {
    // -1 is the id a new CTvkDataTempSMS starts with. Any other id updates that row, and an id
    // with no row changes nothing yet still returns true.
    if (temp.id == -1) {
        Statement s = db_.Prepare("insert into table_template(title, content) values(:title, :content)");
        s.Bind(":title", temp.title).Bind(":content", temp.content);
        return s.Run();
    }
    Statement s = db_.Prepare("update table_template set title=:title, content=:content where id=:id");
    s.Bind(":title", temp.title).Bind(":content", temp.content).Bind(":id", temp.id);
    return s.Run();
}

bool TemplatesTable::Delete(int id) {
    Statement s = db_.Prepare("delete from table_template where id=:id");
    return s.Bind(":id", id).Run();
}

}  // namespace tvk
