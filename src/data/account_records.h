#pragma once
// AccountRecords: what belongs to nobody. Contacts, call-log rows, SMS and notes made while no
// account was logged in carry an empty owner; the first account that logs in on this computer
// may take them over (its user is asked once), after which they are that account's like any
// other of its records.
#include <string>

namespace tvk {

class UserDatabase;

class AccountRecords {
  public:
    explicit AccountRecords(UserDatabase& db) : db_(db) {}

    // Whether any record of the four kinds has no owner.
    bool AnyUnowned();
    // Every record without an owner becomes `acount`'s, in one transaction. True when it did.
    bool GiveUnownedTo(const std::u16string& acount);

  private:
    UserDatabase& db_;
};

}  // namespace tvk
