#pragma once
// UsersTable: the statements on table_user, the accounts that have logged in on this computer.
// Accounts have no owner: every account sees them all.
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class UserDatabase;

class UsersTable {
  public:
    explicit UsersTable(UserDatabase& db) : db_(db) {}

    // In table order.
    std::vector<CTvkAccount> All();
    // The account with the highest recency counter, or a record with an empty `acount`.
    CTvkAccount MostRecent();
    // The account `acount`, or a record with an empty `acount`.
    CTvkAccount Read(const std::u16string& acount);
    // Stores the account (a new row, or the row of that name rewritten) and makes it the most
    // recent account. True when the statement succeeded.
    bool Save(CTvkAccount account);
    // The account's `password` (the hash log-in sends) is emptied; nothing else changes.
    bool ForgetPasswordHash(const std::u16string& acount);

  private:
    std::string Select() const;

    UserDatabase& db_;
};

}  // namespace tvk
