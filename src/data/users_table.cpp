/*
 * Reads and writes the account rows of table_user through UserDatabase statements. Every read
 * builds its query from Select, which lists the fixed columns and then rmdpsd_local, or a literal
 * 0 when the database lacks that column. ReadAccount can therefore always take that value from the
 * position right after the fixed columns. Save ranks accounts by a counter kept in lastlogin: it
 * reads the current highest value and adds one. It then rewrites the existing row of that name or
 * inserts a new one.
 */
#include "data/users_table.h"

#include <iterator>

#include "data/columns.h"
#include "data/user_database.h"

namespace tvk {
namespace {

using A = CTvkAccount;
// Order matters: ReadRecord reads these columns from result positions 0 to 7 in this order, and
// SelectList must produce the same order.
constexpr Column<A> kColumns[] = {
    {"acount", &A::acount},       {"password", &A::password},   {"passwordlocal", &A::passwordlocal},
    {"nikename", &A::nikename},   {"company", &A::company},     {"rmdpsd", &A::rmdpsd},
    {"autologin", &A::autologin}, {"lastlogin", &A::lastlogin},
};
// Added by an upgrade: a database the upgrade has not reached yet (another program held it at
// start) reads it as 0, and its accounts still read.
constexpr Column<A> kUpgradeColumn{"rmdpsd_local", &A::rmdpsd_local};

CTvkAccount ReadAccount(const Statement& s) {
    CTvkAccount a = ReadRecord<A>(s, kColumns);
    // The upgrade value is the ninth result column, index 8 (the count of fixed columns). It is
    // either the real column or the constant 0 chosen in Select.
    a.*kUpgradeColumn.number = s.Int(std::size(kColumns));
    return a;
}

}  // namespace

std::string UsersTable::Select() const {
    // The schema is checked on every query, so the select list matches the database as it is at
    // that moment.
    const bool upgraded = db_.HasColumn("table_user", kUpgradeColumn.name);
    return "select " + SelectList<A>(kColumns) + ", " + (upgraded ? kUpgradeColumn.name : "0") +
           " from table_user";
}

std::vector<CTvkAccount> UsersTable::All() {
    Statement s = db_.Prepare(Select());
    return ReadRows(s, ReadAccount);
}

CTvkAccount UsersTable::MostRecent() {
    // The first row after sorting by lastlogin descending holds the highest counter. When counters
    // tie, the database decides which of the tied rows comes first.
    Statement s = db_.Prepare(Select() + " order by lastlogin desc");
    return ReadFirstRow(s, ReadAccount);
}

CTvkAccount UsersTable::Read(const std::u16string& acount) {
    Statement s = db_.Prepare(Select() + " where acount=:acount");
    s.Bind(":acount", acount);
    return ReadFirstRow(s, ReadAccount);
}

bool UsersTable::ForgetPasswordHash(const std::u16string& acount) {
    Statement s = db_.Prepare("update table_user set password='' where acount=:acount");
    s.Bind(":acount", acount);
    return s.Run();
}

bool UsersTable::Save(CTvkAccount account) {
    // Example: if the most recent account has lastlogin 7, this one is stored with 8 and sorts
    // first from then on. Re-saving the same account still raises its counter.
    account.lastlogin = MostRecent().lastlogin + 1;
    // Read returns a record with an empty acount when no row matches, so a non-empty acount means
    // the row exists and is rewritten.
    if (!Read(account.acount).acount.empty()) {
        Statement s = db_.Prepare(
            "update table_user set password=:password, passwordlocal=:passwordlocal, nikename=:nikename,"
            " company=:company, rmdpsd=:rmdpsd, autologin=:autologin, lastlogin=:lastlogin,"
            " rmdpsd_local=:rmdpsd_local where acount=:acount");
        s.Bind(":password", account.password).Bind(":passwordlocal", account.passwordlocal);
        s.Bind(":nikename", account.nikename)
            .Bind(":company", account.company)
            .Bind(":rmdpsd", account.rmdpsd);
        s.Bind(":autologin", account.autologin).Bind(":lastlogin", account.lastlogin);
        s.Bind(":rmdpsd_local", account.rmdpsd_local).Bind(":acount", account.acount);
        return s.Run();
    }
    Statement s = db_.Prepare(
        "insert into table_user(acount, password, passwordlocal, nikename, company, rmdpsd, autologin,"
        " lastlogin, rmdpsd_local) values(:acount, :password, :passwordlocal, :nikename, :company, :rmdpsd,"
        " :autologin, :lastlogin, :rmdpsd_local)");
    s.Bind(":acount", account.acount).Bind(":password", account.password);
    s.Bind(":passwordlocal", account.passwordlocal).Bind(":nikename", account.nikename);
    s.Bind(":company", account.company).Bind(":rmdpsd", account.rmdpsd).Bind(":autologin", account.autologin);
    s.Bind(":lastlogin", account.lastlogin).Bind(":rmdpsd_local", account.rmdpsd_local);
    return s.Run();
}

}  // namespace tvk
