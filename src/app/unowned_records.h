#pragma once
// The records made while nobody was logged in (contacts, calls, SMS, notes), offered to the first
// account that logs in on this computer: its user is asked once, whatever the answer (the INI's
// [account] unowned_records_offered remembers it). Agreed, they become that account's records,
// shown, backed up and cleared with it; declined, they stay nobody's, shown only while nobody is
// logged in. Either way every page, backup and clear sees the same records (account_scope.h).
#include <functional>
#include <string>

namespace tvk {

class AccountSession;
class CFileConfig;
class UiShell;
class UserDatabase;

class UnownedRecords {
  public:
    UnownedRecords(UiShell& shell, const CFileConfig& ini, UserDatabase& db, const AccountSession& session)
        : shell_(shell), ini_(ini), db_(db), session_(session) {}

    // `acount` just logged in and is the account scope: it is offered the records of nobody
    // when there are any and they were never offered. `onGiven` runs once they became its (not
    // when the account changed before its user agreed).
    void OfferTo(const std::u16string& acount, std::function<void()> onGiven);

  private:
    UiShell& shell_;
    const CFileConfig& ini_;
    UserDatabase& db_;
    const AccountSession& session_;
};

}  // namespace tvk
