#pragma once
// DBUtils: the program's databases as one whole. It owns the user database (UserDatabase: the
// connection, its transactions and the account scope), one object per table on it, and the
// read-only number-location database, and hands them out. The statements are the tables'; none
// of it shows anything or arms a timer: operations return values, and what failed is said by the
// hub that asked. All of it runs on the UI thread (a worker reads with a connection of its own).
#include <string>

#include "data/call_log_table.h"
#include "data/contacts_table.h"
#include "data/do_not_call_table.h"
#include "data/location_database.h"
#include "data/notes_table.h"
#include "data/records.h"
#include "data/settings_table.h"
#include "data/sms_table.h"
#include "data/templates_table.h"
#include "data/user_database.h"
#include "data/users_table.h"

namespace tvk {

class DBUtils {
  public:
    DBUtils() = default;
    DBUtils(const DBUtils&) = delete;
    DBUtils& operator=(const DBUtils&) = delete;

    // Opens the user database (it must exist: it is a copy of the template) and, read-only, the
    // number-location database. True only when both opened; a missing location database leaves
    // the user database open and usable.
    bool Open(const std::u16string& userDbPath, const std::u16string& locationDbPath);
    void Close();

    UserDatabase& UserDb() { return userDb_; }
    ContactsTable& Contacts() { return contacts_; }
    CallLogTable& CallLog() { return callLog_; }
    SmsTable& Sms() { return sms_; }
    NotesTable& Notes() { return notes_; }
    TemplatesTable& Templates() { return templates_; }
    SettingsTable& Settings() { return settings_; }
    UsersTable& Users() { return users_; }
    DoNotCallTable& DoNotCall() { return doNotCall_; }
    LocationDatabase& Location() { return location_; }

  private:
    // The tables hold a reference to the user database: it comes first and goes last.
    UserDatabase userDb_;
    ContactsTable contacts_{userDb_};
    CallLogTable callLog_{userDb_};
    SmsTable sms_{userDb_};
    NotesTable notes_{userDb_};
    TemplatesTable templates_{userDb_};
    SettingsTable settings_{userDb_};
    UsersTable users_{userDb_};
    DoNotCallTable doNotCall_{userDb_};
    LocationDatabase location_;
};

}  // namespace tvk
