#pragma once
// The in-memory records of the user database rows. Plain values, copied freely: into the
// vectors the queries return, into list items, and by value into the write operations.
#include <string>

namespace tvk {

struct CTvkDataBase {
    virtual ~CTvkDataBase() = default;
    int id = 0;
};

// A table_contact row. `user` is not kept: inserts fill it from the current account.
struct CTvkDataContact : CTvkDataBase {
    std::u16string cid, name, phone, guisudi, head, email, company, home, other, updatetime, nameindex;
    char16_t indexLetter = 0;  // first code unit of nameindex, 0 when it is empty; lists group by it
};

// The stored form of a contact's number: "+86" removed, then blanks, then "-".
std::u16string NormalisePhone(const std::u16string& number);

// Call types as stored in table_log.type.
enum CallType : int {
    kCallPhoneIn = 1,     // incoming on the mobile phone
    kCallPhoneOut = 2,    // outgoing through the mobile phone
    kCallFixedIn = 3,     // incoming on the fixed line
    kCallFixedOut = 4,    // outgoing on the fixed line
    kCallFixedMissed = 5  // missed incoming call on the fixed line
};

// Icon of a call type in the call-log list, or "" for a type that shows none.
const char* CallTypeIcon(int type);

// A call from a number on the blocklist: rejected at once, or let through and marked (the
// setting "show, but mark as blocked"). Stored in table_log.blocked; NULL reads as kNotBlocked.
enum CallBlocked : int { kNotBlocked = 0, kBlockedRejected = 1, kBlockedMarked = 2 };
// What the call log and a marked call's window show of a blocked call.
inline constexpr const char16_t* kBlockedMark = u"已拦截";

struct CTvkDataCallLog : CTvkDataBase {
    int type = -1;
    int blocked = kNotBlocked;  // CallBlocked
    std::u16string name, phone, head, guisudi, logtime, recordid;
    bool hasNote = false;  // a note of the current account has logid == id (set by the log queries)
};

// SMS status codes. Rows read back always carry kSmsDone.
enum SmsStatus : int { kSmsSending = 0, kSmsFailed = 1, kSmsDone = 2 };

struct CTvkDataSMS : CTvkDataBase {
    CTvkDataSMS() { id = -1; }  // -1: a new row for the save operation
    std::u16string name, phone, head, guisudi, smstime, content;
    int status = 0;
};

struct CTvkDataNote : CTvkDataBase {
    int logid = 0;
    std::u16string name, phone, head;
    // Stored: decimal seconds since 1970 ("" = no reminder). In records of the note lists it
    // holds the formatted local time instead.
    std::u16string notetime;
    std::u16string content;
};

// A note's reminder as stored: the leading decimal integer of its notetime, seconds since 1970.
struct NoteReminderTime {
    int noteId = 0;
    long long seconds = 0;
    bool operator==(const NoteReminderTime&) const = default;
};

struct CTvkDataTempSMS : CTvkDataBase {
    CTvkDataTempSMS() { id = -1; }  // -1: a new row for the save operation
    std::u16string title, content;
};

// The settings row (id 1). The defaults are what the program works with when the database
// cannot be opened.
struct CTvkDataSet : CTvkDataBase {
    std::u16string fcode;  // outside-line prefix of a PBX ("0", "9")
    std::u16string ccode;  // local area code ("010")
    int ip_switch = 0;
    std::u16string ip_no;
    int shortcut = 1;       // screen-word capture
    int remind_switch = 1;  // pop-up window for incoming calls
    std::u16string proxy_ip, proxy_port;
    int rec_contrl = 1;  // the call windows' record buttons work only while non-zero
    int rec_auto = 0;    // the box records calls by itself
};

// A table_user row: an account that has logged in on this computer. `password` holds what the
// cloud login sends (the MD5 of the password); `passwordlocal` a salted slow hash for unlocking.
struct CTvkAccount {
    std::u16string acount, password, passwordlocal, nikename, company;
    int rmdpsd = 0;
    int rmdpsd_local = 0;
    int autologin = 0;
    int lastlogin = 0;  // recency counter: the highest marks the most recent account
};

}  // namespace tvk
