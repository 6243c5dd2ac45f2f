#pragma once
// DBUtils: the program's databases as one whole. It owns the user database (UserDatabase: the
// connection, its transactions and the account scope), one object per table on it, and the
// read-only number-location database. The statements are the tables'; DBUtils opens and closes
// the two databases and hands out the tables. All of it runs on the UI thread.
//
// The flat operations below forward to the tables while their callers move to them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/call_log_table.h"
#include "data/contacts_table.h"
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
    ~DBUtils();
    DBUtils(const DBUtils&) = delete;
    DBUtils& operator=(const DBUtils&) = delete;

    // Opens the user database (it must exist: it is a copy of the template) and, read-only, the
    // number-location database. True only when both opened; a missing location database leaves
    // the user database open and usable.
    bool Open(const std::u16string& userDbPath, const std::u16string& locationDbPath);
    bool OpenUserDb(const std::u16string& path);
    bool OpenLocationDb(const std::u16string& path);
    // A second, read-only connection to a user database another DBUtils keeps open, for reading
    // on a worker thread: with write-ahead logging it neither waits for nor blocks that one's writes.
    // Only the reading operations work on it. True when it opened.
    bool OpenUserDbToRead(const std::u16string& path);
    void Close();
    bool IsUserDbOpen() const { return userDb_.IsOpen(); }
    bool IsLocationDbOpen() const { return location_.IsOpen(); }
    // The two upgrade statements that bring older user databases up to date. A column that is
    // already there makes its statement fail, which changes nothing.
    void RunUpgrades();

    // The current account: every query that fills or filters `user` uses it.
    const std::u16string& Account() const { return userDb_.Account(); }
    void SetAccount(std::u16string account) { userDb_.SetAccount(std::move(account)); }

    // ---- reading ----
    std::vector<CTvkDataContact> ListContacts(bool withUnowned = true);
    std::vector<CTvkDataContact> SearchContacts(const std::u16string& key);
    // The first `limit` contacts of ListContacts(true) in the order of the contacts list (name
    // index code unit by code unit; equal indexes by id): a screenful of a large book without
    // reading all of it.
    std::vector<CTvkDataContact> FirstContactsByNameIndex(int limit);
    // Phone, name and head of the account's contacts that have a name, oldest first.
    std::vector<CTvkDataContact> NamedContactsOfAccount();
    // The account's own contacts (the form list contacts has for the cloud backup) in id order,
    // at most `limit` of them after the id `afterId`: a large book is read a slice at a time.
    std::vector<CTvkDataContact> ListOwnContactsAfter(int afterId, int limit);
    // How many contacts the account itself has.
    int CountOwnContacts();
    std::vector<CTvkDataCallLog> ListCallLog();
    std::vector<CTvkDataCallLog> CallLogByDates(const std::u16string& from, const std::u16string& to);
    std::vector<CTvkDataCallLog> CallLogByNumber(const std::u16string& number);
    CTvkDataCallLog LatestCallOfAccount();
    CTvkDataCallLog CallById(int id);
    int HighestCallId(const std::u16string& number);
    std::vector<CTvkDataSMS> ListSms();
    // The same list a part at a time, for pages that show it while reading: at most `limit`
    // rows older than `beforeId` (INT_MAX for the newest).
    std::vector<CTvkDataSMS> ListSmsBefore(int beforeId, int limit);
    CTvkDataSMS LatestSmsWithNumber(const std::u16string& number);
    // The account's messages with one number, newest first (the conversation).
    std::vector<CTvkDataSMS> ConversationSms(const std::u16string& number);
    CTvkDataNote NoteOfCall(int logId);
    CTvkDataNote NoteById(int id);
    // NoteById that tells a failed read (nothing) from a missing note (id 0).
    std::optional<CTvkDataNote> ReadNote(int id);
    CTvkDataContact ContactByNumber(const std::u16string& number);
    std::vector<CTvkDataTempSMS> ListTemplates();
    CTvkDataSet ReadSettings();
    std::vector<CTvkAccount> ReadAllAccounts();
    CTvkAccount ReadMostRecentAccount();
    CTvkAccount ReadAccount(const std::u16string& acount);

    // ---- writing: true when the statement succeeded ----
    // True also when the (normalised) number is already a contact of the account: nothing added.
    bool AddContact(const CTvkDataContact& contact);
    bool AddCall(const CTvkDataCallLog& call);
    // The same insert with the `user` given (a row kept while the database took no writes is
    // written later for the account it belonged to).
    bool AddCallOf(const CTvkDataCallLog& call, const std::u16string& user);
    bool AddNote(const CTvkDataNote& note);
    bool SaveSms(const CTvkDataSMS& sms);  // id -1 inserts, else updates the status
    bool SetSmsStatusByNumber(int status, const std::u16string& number);
    bool SaveTemplate(const CTvkDataTempSMS& temp);  // id -1 inserts
    bool SaveSettings(const CTvkDataSet& set);       // always the row with id 1
    bool SaveAccount(CTvkAccount account);           // makes it the most recent account
    // Also stores `guisudi`, so the location follows an edited number.
    bool UpdateContact(const CTvkDataContact& contact);
    bool SetCallRecording(const CTvkDataCallLog& call);
    bool SetCallRecordingOf(const CTvkDataCallLog& call, const std::u16string& user);
    bool UpdateNote(const CTvkDataNote& note);
    bool DeleteAllContacts();
    bool DeleteContact(int id);
    bool DeleteCall(int id);
    bool DeleteSms(int id);
    bool DeleteTemplate(int id);
    bool DeleteNote(int id);
    // "begin transaction", every add contact (results ignored), "commit transaction". False
    // when the transaction could not begin (nothing added).
    bool AddContactsInTransaction(const std::vector<CTvkDataContact>& contacts);
    // Runs `body` between "begin transaction" and "commit transaction"; false (body not run)
    // when the transaction could not begin, and false, with everything the body did rolled
    // back, when the commit fails or a failing statement ended the transaction early.
    bool InTransaction(const std::function<void()>& body);
    // The same, for a body that can fail: false from the body rolls everything back.
    bool RunInTransaction(const std::function<bool()>& body);
    // The two ends of RunInTransaction, for work spread over several turns of the UI loop (a
    // large restore). Begin: false when the transaction could not begin. End: commits when
    // `keep` and no failing statement ended the transaction early, else rolls back; true when
    // committed.
    bool BeginTransaction();
    bool EndTransaction(bool keep);

    // What the last statement on the user database did: the id of the row it inserted, the
    // rows it changed, its error text.
    int64_t LastInsertId() const;
    int LastChanges() const;
    std::string LastError() const;
    // How long a write waits for another program's lock before it fails (2 s unless set).
    void SetBusyWait(int milliseconds);

    // ---- recordings that no call-log row names (a crash while recording) ----
    // Every recordid the call log holds.
    std::vector<std::u16string> RecordIds();
    // The id of the newest call with `phone` at or before `logtime` (as text, the form of the
    // log) that has no recording; 0 when there is none. Every account's rows count.
    int UnrecordedCallAtOrBefore(const std::u16string& phone, const std::u16string& logtime);
    // Sets `recordid` of the row `id`, whoever's row it is.
    bool LinkRecording(int id, const std::u16string& recordid);

    // ---- number location (second connection) ----
    // carrier without "中国" + "|" + province (+ city when it differs), or "未知号码".
    std::u16string NumberLocation(const std::u16string& number);
    // The area code of a mobile prefix, keyed by the first seven characters as passed.
    std::u16string AreaCode(const std::u16string& number);

    // True when the file opens as an SQLite database that holds every table of the user database.
    static bool IsUsableDatabaseFile(const std::string& path);
    // True when the file is an SQLite database with no tables at all (a 0-byte file is one):
    // it holds nothing that could be lost by replacing it.
    static bool HoldsNoTables(const std::string& path);

    // Removes "+86", then blanks, then "-" (the stored form of a contact's number).
    static std::u16string NormalisePhone(const std::u16string& number) { return tvk::NormalisePhone(number); }

  public:
    UserDatabase& UserDb() { return userDb_; }
    ContactsTable& Contacts() { return contacts_; }
    CallLogTable& CallLog() { return callLog_; }
    SmsTable& Sms() { return sms_; }
    NotesTable& Notes() { return notes_; }
    TemplatesTable& Templates() { return templates_; }
    SettingsTable& Settings() { return settings_; }
    UsersTable& Users() { return users_; }
    LocationDatabase& Location() { return location_; }

  private:
    UserDatabase userDb_;
    ContactsTable contacts_{userDb_};
    CallLogTable callLog_{userDb_};
    SmsTable sms_{userDb_};
    NotesTable notes_{userDb_};
    TemplatesTable templates_{userDb_};
    SettingsTable settings_{userDb_};
    UsersTable users_{userDb_};
    LocationDatabase location_;
};

}  // namespace tvk
