#pragma once
// AccountSession: who uses the program now. It keeps the current account's record (the account
// that last logged in or unlocked, at start the most recent one; the log-in panel and the lock
// screen preselect it), the accounts stored on this computer as the lock screen lists them, and
// the user database's account scope: whose records the pages show and whom new rows belong to.
// The lock screen, the cloud log-in and log-out, the contacts side and the call log read and
// change these here, and nowhere else. UI thread only.
//
// Work that belongs to an account (a cloud request, the store of a restore, a reminder) notes
// the scope's generation when it starts and is dropped when the scope changed since: each change
// of the scope counts one generation, and the listeners hear of it at once.
#include <cstdint>
#include <functional>
#include <map>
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

    // The account scope ("" for none). Changing it changes what every table reads from then on,
    // counts a generation and tells the listeners; setting the scope it already is does nothing.
    const std::u16string& Scope() const;
    void SetScope(std::u16string acount);
    uint64_t Generation() const { return generation_; }
    // `listener` runs after each change of the scope, until Unlisten(the number returned).
    int Listen(std::function<void()> listener);
    void Unlisten(int id) { listeners_.erase(id); }

    // The stored row of `acount`, or a record with an empty `acount` when there is none.
    CTvkAccount Find(const std::u16string& acount);
    // Stores `account` (a new row, or its row rewritten) as the most recent account. False when
    // the database refused it.
    bool Save(const CTvkAccount& account);
    // `acount` becomes the current account, as stored, and the stored accounts are read again.
    void MakeCurrent(const std::u16string& acount);
    // No account is current any more (its password was forgotten); the stored ones stay.
    void ForgetCurrent() { current_ = CTvkAccount{}; }
    // The stored hash log-in sends for `acount` is emptied (its account no longer asks to be
    // remembered, or logged out). False when the database refused it.
    bool ForgetPasswordHash(const std::u16string& acount);

  private:
    UserDatabase& db_;
    UsersTable& users_;
    CTvkAccount current_;
    std::vector<CTvkAccount> stored_;
    uint64_t generation_ = 0;
    int nextListener_ = 0;
    std::map<int, std::function<void()>> listeners_;
};

}  // namespace tvk
