#pragma once
// AccountSession: who uses the program now. It keeps the current account's record (the account
// that last logged in or unlocked, at start the most recent one; the log-in panel and the lock
// screen preselect it), the accounts stored on this computer as the lock screen lists them, and
// the user database's account scope: whose records the pages show and whom new rows belong to.
// The lock screen, the cloud log-in and log-out, the contacts side and the call log read and
// change these here, and nowhere else. UI thread only.
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class UserDatabase;
class UsersTable;

class AccountSession {
  public:
    AccountSession(UserDatabase& db, UsersTable& users) : db_(db), users_(users) {}
    AccountSession(const AccountSession&) = delete;
    AccountSession& operator=(const AccountSession&) = delete;

    // At start: the most recent account becomes current, and the stored accounts are read.
    void ReadStored();
    const CTvkAccount& Current() const { return current_; }
    const std::vector<CTvkAccount>& Stored() const { return stored_; }
    // Reads the stored accounts again (the lock screen lists them as they are now).
    const std::vector<CTvkAccount>& ReadStoredAgain();

    // The account scope ("" for none). Changing it changes what every table reads from then on.
    const std::u16string& Scope() const;
    void SetScope(std::u16string acount);

    // The stored row of `acount`, or a record with an empty `acount` when there is none.
    CTvkAccount Find(const std::u16string& acount);
    // Stores `account` (a new row, or its row rewritten) as the most recent account. False when
    // the database refused it.
    bool Save(const CTvkAccount& account);
    // `acount` becomes the current account, as stored, and the stored accounts are read again.
    void MakeCurrent(const std::u16string& acount);
    // No account is current any more (its password was forgotten); the stored ones stay.
    void ForgetCurrent() { current_ = CTvkAccount{}; }

  private:
    UserDatabase& db_;
    UsersTable& users_;
    CTvkAccount current_;
    std::vector<CTvkAccount> stored_;
};

}  // namespace tvk
