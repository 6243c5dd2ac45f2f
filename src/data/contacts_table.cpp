/*
 * Runs the statements on table_contact. Reads use kColumns for both the select list and the record
 * mapping, plus the row scope's where clause; Search instead filters by owner in code after each
 * row is read. A single add normalises the number, skips a number the account already holds under
 * a name and computes the name index. The batch methods each run inside one RunInTransaction, and
 * the body returns false at the first failure.
 */
#include "data/contacts_table.h"

#include <iterator>
#include <unordered_map>

#include "common/log.h"
#include "data/account_scope.h"
#include "data/columns.h"
#include "data/user_database.h"
#include "name_index/name_index.h"

namespace tvk {
namespace {

using C = CTvkDataContact;
constexpr Column<C> kColumns[] = {
    {"id", &C::id},           {"cid", &C::cid},
    {"name", &C::name},       {"phone", &C::phone},
    {"head", &C::head},       {"email", &C::email},
    {"company", &C::company}, {"home", &C::home},
    {"other", &C::other},     {"updatetime", &C::updatetime},
    {"guisudi", &C::guisudi}, {"nameindex", &C::nameindex},
};

// The names other lists show for a number.
constexpr Column<C> kNameColumns[] = {{"phone", &C::phone}, {"name", &C::name}, {"head", &C::head}};

// The index letter is the first UTF-16 code unit of the stored name index, or 0 when the index is
// empty.
CTvkDataContact Read(const Statement& s) {
    CTvkDataContact c = ReadRecord<C>(s, kColumns);
    c.indexLetter = c.nameindex.empty() ? char16_t{0} : c.nameindex[0];
    return c;
}

std::string Select(RowScope rule, std::string_view rest = {}) {
    return "select " + SelectList<C>(kColumns) + " from table_contact " + Where(rule, rest);
}

// "%", "_" and the escape character itself stand for themselves in a LIKE pattern.
std::u16string EscapeLike(const std::u16string& key) {
    std::u16string out;
    out.reserve(key.size());
    for (char16_t c : key) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

// Rows read before an error are still returned; the error is only logged.
std::vector<CTvkDataContact> ContactsTable::Query(const std::string& sql) {
    Statement s = db_.Prepare(sql);
    std::vector<CTvkDataContact> out = ReadRows(s, Read);
    if (!s.error().empty())
        spdlog::error("Cannot read the contacts: {}", s.error());
    return out;
}

std::vector<CTvkDataContact> ContactsTable::List() {
    static const std::string sql = Select(scope::kContactList);
    return Query(sql);
}

std::vector<CTvkDataContact> ContactsTable::ListOwn() {
    static const std::string sql = Select(scope::kOwnContacts);
    return Query(sql);
}

std::vector<CTvkDataContact> ContactsTable::FirstByNameIndex(int limit) {
    // Ordering by nameindex and then by id puts equal indexes in a fixed order, so the limit cuts
    // the list at the same place each time.
    static const std::string sql =
        Select(scope::kContactList) + " order by nameindex collate utf16_units, id limit :limit";
    Statement s = db_.Prepare(sql);
    s.Bind(":limit", limit);
    // A failure is the statement's own log line: the whole list read next says what failed.
    return ReadRows(s, Read);
}

std::optional<std::vector<CTvkDataContact>> ContactsTable::ListOwnAfter(int afterId, int limit) {
    // Slices go by id, not by offset. The caller passes the last id of the previous slice: 0 for
    // the first, then the id of the 500th row with a limit of 500. Rows deleted between slices
    // then do not shift the next slice.
    static const std::string sql = Select(scope::kOwnContacts, "id>:after") + " order by id limit :limit";
    Statement s = db_.Prepare(sql);
    s.Bind(":after", afterId).Bind(":limit", limit);
    std::vector<CTvkDataContact> rows = ReadRows(s, Read);
    // A read stopped by an error returns nothing, so the caller never takes a cut-off slice for
    // the end of the book.
    if (!s.error().empty()) {
        spdlog::error("Cannot read the contacts after id {}: {}", afterId, s.error());
        return std::nullopt;
    }
    return rows;
}

int ContactsTable::CountOwn() {
    // count(*) always gives one row, so Step needs no check.
    static const std::string sql = "select count(*) from table_contact " + Where(scope::kOwnContacts);
    Statement s = db_.Prepare(sql);
    s.Step();
    return s.Int(0);
}

std::vector<CTvkDataContact> ContactsTable::Search(const std::u16string& key) {
    // The key matches as typed: its own "%" and "_" are escaped, so "50%" finds "50%" only. The
    // owner is tested on each row read, after the columns of the record.
    static const std::string sql = "select " + SelectList<C>(kColumns) +
                                   ", user from table_contact where name like '%' || :key || '%' escape '\\'"
                                   " or phone like '%' || :key || '%' escape '\\'"
                                   " or nameindex like '%' || :key || '%' escape '\\'";
    // The owner column comes after the 12 record columns, at index 12; Read ignores it.
    constexpr int kUserColumn = std::size(kColumns);
    Statement s = db_.Prepare(sql);
    s.Bind(":key", EscapeLike(key));
    std::vector<CTvkDataContact> out;
    while (s.Step()) {
        // The owner is tested here, not in the statement; only rows within the account's scope
        // become records.
        if (InScope(scope::kContactSearch, s.Text(kUserColumn), db_.Account()))
            out.push_back(Read(s));
    }
    if (!s.error().empty())
        spdlog::error("Cannot search the contacts: {}", s.error());
    return out;
}

std::vector<CTvkDataContact> ContactsTable::NamedOfAccount() {
    static const std::string sql = "select " + SelectList<C>(kNameColumns) + " from table_contact " +
                                   Where(scope::kOwnContacts, "name<>''") + " order by id";
    Statement s = db_.Prepare(sql);
    // Only phone, name and head are read; every other field keeps its default.
    return ReadRows(s, [](const Statement& row) { return ReadRecord<C>(row, kNameColumns); });
}

CTvkDataContact ContactsTable::ByNumber(const std::u16string& number) {
    static const std::string sql = Select(scope::kContactLookup, "phone=:phone");
    Statement s = db_.Prepare(sql);
    s.Bind(":phone", number);
    CTvkDataContact c = ReadFirstRow(s, Read);
    // The phone is set to the number asked for after the read, so even a missing contact carries
    // it.
    c.phone = number;
    return c;
}

bool ContactsTable::Add(const CTvkDataContact& contact) {
    bool added = false;
    return AddOne(contact, added);
}

bool ContactsTable::AddOne(const CTvkDataContact& contact, bool& added) {
    added = false;
    // The check and the insert both use the normalised number, so the check compares against the
    // form that gets stored.
    const std::u16string phone = NormalisePhone(contact.phone);
    {
        static const std::string sql =
            "select name from table_contact " + Where(scope::kContactLookup, "phone=:phone");
        Statement dup = db_.Prepare(sql);
        dup.Bind(":phone", phone);
        dup.Step();
        // Only a matching row with a non-empty name counts as a duplicate, and a duplicate returns
        // true with added still false. A match with an empty name lets the contact be inserted
        // again.
        if (!dup.Text(0).empty())
            return true;  // already a contact of this account
    }
    // Nothing here binds :account; the owner comes from Prepare, which binds that parameter to the
    // current account.
    Statement s = db_.Prepare(
        "insert into table_contact(user, cid, name, phone, head, email, company, home, other, updatetime,"
        " guisudi, nameindex) values(:account, :cid, :name, :phone, :head, :email, :company, :home, :other,"
        " :updatetime, :guisudi, :nameindex)");
    s.Bind(":cid", contact.cid).Bind(":name", contact.name).Bind(":phone", phone).Bind(":head", contact.head);
    s.Bind(":email", contact.email).Bind(":company", contact.company).Bind(":home", contact.home);
    s.Bind(":other", contact.other).Bind(":updatetime", contact.updatetime).Bind(":guisudi", contact.guisudi);
    s.Bind(":nameindex", NameIndex(contact.name));
    added = s.Run();
    return added;
}

std::optional<size_t> ContactsTable::AddAll(const std::vector<CTvkDataContact>& contacts) {
    size_t count = 0;
    const bool ok = db_.RunInTransaction([&] {
        // The count is reset when the body starts, so the number returned counts only the rows of
        // the body's last run.
        count = 0;
        for (const auto& c : contacts) {
            bool added = false;
            // Each AddOne's duplicate check sees the rows inserted earlier in this transaction, so
            // a number repeated in the batch with a name is added only once.
            if (!AddOne(c, added))
                return false;
            count += added ? 1 : 0;
        }
        return true;
    });
    if (!ok)
        return std::nullopt;
    return count;
}

std::optional<size_t> ContactsTable::AddMissing(const std::vector<CTvkDataContact>& contacts) {
    // A contact is its name and its number; U+0000 never occurs in either.
    auto key = [](const std::u16string& name, const std::u16string& phone) {
        // The NUL separator keeps pairs apart: name "ab" with phone "c" and name "a" with phone
        // "bc" give different keys.
        std::u16string k = name;
        k.push_back(u'\0');
        k += phone;
        return k;
    };
    size_t added = 0;
    const bool stored = db_.RunInTransaction([&] {
        std::unordered_map<std::u16string, int> held;
        static const std::string read = "select name, phone from table_contact " + Where(scope::kOwnContacts);
        Statement book = db_.Prepare(read);
        // held counts each name-and-number pair in the book, so matching works as a multiset.
        while (book.Step())
            ++held[key(book.Text(0), book.Text(1))];
        // If the book could not be read in full, the body ends with false instead of adding
        // contacts the book may already hold.
        if (!book.error().empty())
            return false;
        Statement insert = db_.Prepare(
            "insert into table_contact(user, cid, name, phone, head, email, company, home, other, updatetime,"
            " guisudi, nameindex) values(:account, :cid, :name, :phone, :head, :email, :company, :home, "
            ":other,"
            " :updatetime, :guisudi, :nameindex)");
        for (const CTvkDataContact& c : contacts) {
            // Each match uses up one held copy. With a count of 1 and two copies in the download,
            // the first copy is skipped (count 0) and the second is inserted.
            if (auto it = held.find(key(c.name, c.phone)); it != held.end() && it->second > 0) {
                --it->second;
                continue;
            }
            // The single prepared insert is reset before each reuse.
            if (!insert.Reset())
                return false;
            insert.Bind(":cid", c.cid).Bind(":name", c.name).Bind(":phone", c.phone).Bind(":head", c.head);
            insert.Bind(":email", c.email).Bind(":company", c.company).Bind(":home", c.home);
            insert.Bind(":other", c.other).Bind(":updatetime", c.updatetime).Bind(":guisudi", c.guisudi);
            // The name index is stored as the download gives it, not recomputed.
            insert.Bind(":nameindex", c.nameindex);
            if (!insert.Run())
                return false;
            ++added;
        }
        return true;
    });
    if (!stored)
        return std::nullopt;
    return added;
}

bool ContactsTable::Import(const std::vector<CTvkDataContact>& adds,
                           const std::vector<CTvkDataContact>& updates,
                           const std::function<void(size_t written)>& written) {
    size_t count = 0;
    // count grows only when a callback is given, and it spans adds and updates: 3 adds and 2
    // updates report 1 through 5.
    auto wrote = [&] {
        if (written)
            written(++count);
    };
    return db_.RunInTransaction([&] {
        Statement insert = db_.Prepare(
            "insert into table_contact(user, cid, name, phone, head, email, company, home, other, updatetime,"
            " guisudi, nameindex) values(:account, :cid, :name, :phone, :head, :email, :company, :home, "
            ":other,"
            " :updatetime, :guisudi, :nameindex)");
        for (const CTvkDataContact& c : adds) {
            if (!insert.Reset())
                return false;
            insert.Bind(":cid", c.cid).Bind(":name", c.name).Bind(":phone", c.phone).Bind(":head", c.head);
            insert.Bind(":email", c.email).Bind(":company", c.company).Bind(":home", c.home);
            insert.Bind(":other", c.other).Bind(":updatetime", c.updatetime).Bind(":guisudi", c.guisudi);
            insert.Bind(":nameindex", NameIndex(c.name));
            if (!insert.Run())
                return false;
            wrote();
        }
        // Updates run after every add, through Update, inside the same transaction.
        for (const CTvkDataContact& c : updates) {
            if (!Update(c))
                return false;
            wrote();
        }
        return true;
    });
}

bool ContactsTable::Update(const CTvkDataContact& contact) {
    // kContactById adds no owner test, so any contact can be rewritten by its id; the phone is
    // stored as given.
    Statement s = db_.Prepare(
        "update table_contact set name=:name, phone=:phone, head=:head, email=:email, company=:company,"
        " home=:home, other=:other, nameindex=:nameindex, guisudi=:guisudi " +
        Where(scope::kContactById, "id=:id"));
    s.Bind(":name", contact.name).Bind(":phone", contact.phone).Bind(":head", contact.head);
    s.Bind(":email", contact.email).Bind(":company", contact.company).Bind(":home", contact.home);
    s.Bind(":other", contact.other).Bind(":nameindex", NameIndex(contact.name));
    // The location follows the number: an edited number must not show the old number's city.
    s.Bind(":guisudi", contact.guisudi).Bind(":id", contact.id);
    return s.Run();
}

bool ContactsTable::Delete(int id) {
    // The same by-id scope applies: the contact is deleted whoever owns it.
    Statement s = db_.Prepare("delete from table_contact " + Where(scope::kContactById, "id=:id"));
    return s.Bind(":id", id).Run();
}

bool ContactsTable::DeleteOwn() {
    // Only the rows whose user is the current account are removed.
    return db_.Prepare("delete from table_contact " + Where(scope::kOwnContacts)).Run();
}

}  // namespace tvk
