#pragma once
// ContactsTable: the statements on table_contact, the contact book. Which contacts each one sees
// is the account scope's (account_scope.h); an added contact belongs to the current account.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class UserDatabase;

class ContactsTable {
  public:
    explicit ContactsTable(UserDatabase& db) : db_(db) {}

    // ---- reading ----
    // The contacts list: the account's contacts and the unowned ones, in table order; each
    // record's index letter is the first code unit of its name index.
    std::vector<CTvkDataContact> List();
    // The first `limit` contacts of List() in the order of the contacts list (name index code
    // unit by code unit; equal indexes by id): a screenful of a large book without reading all
    // of it.
    std::vector<CTvkDataContact> FirstByNameIndex(int limit);
    // The account's contacts whose name, number or name index holds `key` as typed ("50%" finds
    // "50%" only).
    std::vector<CTvkDataContact> Search(const std::u16string& key);
    // The account's own contacts, in table order.
    std::vector<CTvkDataContact> ListOwn();
    // The account's own contacts (the form list contacts has for the cloud backup) in id order,
    // at most `limit` of them after the id `afterId`: a large book is read a slice at a time.
    // Nothing when the book could not be read (a damaged page): a part of it is never returned as
    // if it were all.
    std::optional<std::vector<CTvkDataContact>> ListOwnAfter(int afterId, int limit);
    // How many contacts the account itself has.
    int CountOwn();
    // Phone, name and head of the account's contacts that have a name, oldest first.
    std::vector<CTvkDataContact> NamedOfAccount();
    // The account's contact with this number (as stored): id 0 and an empty name when there is
    // none; the phone is always the number asked for.
    CTvkDataContact ByNumber(const std::u16string& number);

    // ---- writing: true when the statement succeeded ----
    // The number is normalised and the name index computed from the name. True also when the
    // normalised number is already a contact of the account with a name: nothing is added.
    bool Add(const CTvkDataContact& contact);
    // Every contact added in one transaction; how many were new (a contact already in the book,
    // or twice in the batch, is left as it is). One the database refuses fails the whole batch,
    // which is rolled back: nothing then, as when the transaction could not begin.
    std::optional<size_t> AddAll(const std::vector<CTvkDataContact>& contacts);
    // A downloaded book, in one transaction: each contact is added unless the account's book
    // already holds it as the same contact (the same name and the same number, an empty field
    // equal to an empty field), counted with repeats: a book holding "甲 137…" once takes a second
    // "甲 137…" of the download. So adding the same download twice adds nothing the second time,
    // and the book then holds everything the download held. Numbers and name indexes are stored
    // as given (the caller normalised and computed them). The number added, or nothing when the
    // database refused a contact or the transaction (then nothing was added).
    std::optional<size_t> AddMissing(const std::vector<CTvkDataContact>& contacts);
    // An import, in one transaction: `adds` are inserted as given (numbers as the caller stored
    // them, a number the book already has added all the same: the caller decided), `updates`
    // rewrite the contacts of their ids as Update does; each name index is computed from the
    // name. False when the database refused any of them: then nothing was written.
    // `written` (when given) hears how many contacts are written so far, after each one.
    bool Import(const std::vector<CTvkDataContact>& adds, const std::vector<CTvkDataContact>& updates,
                const std::function<void(size_t written)>& written = {});
    // Rewrites the contact `id`: name, number (unchanged, not normalised), head, email, company,
    // home, other, location (so it follows an edited number) and the name index.
    bool Update(const CTvkDataContact& contact);
    bool Delete(int id);
    // Deletes the account's own contacts.
    bool DeleteOwn();

  private:
    // Add(); `added` says whether the number was new.
    bool AddOne(const CTvkDataContact& contact, bool& added);
    std::vector<CTvkDataContact> Query(const std::string& sql);

    UserDatabase& db_;
};

}  // namespace tvk
