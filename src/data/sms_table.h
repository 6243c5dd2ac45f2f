#pragma once
// SmsTable: the statements on table_sms, the SMS history. Messages read back always carry the
// status kSmsDone, whatever the table holds: the history never shows a stored message as in
// flight. Which messages each statement sees is the account scope's (account_scope.h).
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class UserDatabase;

class SmsTable {
  public:
    explicit SmsTable(UserDatabase& db) : db_(db) {}

    // ---- reading: newest first ----
    // The SMS list: the account's messages and the unowned ones.
    std::vector<CTvkDataSMS> List();
    // The same list a part at a time, for pages that show it while reading: at most `limit`
    // rows older than `beforeId` (INT_MAX for the newest).
    std::vector<CTvkDataSMS> ListBefore(int beforeId, int limit);
    // The account's newest message with `number` (its phone is always the number asked for).
    CTvkDataSMS LatestWithNumber(const std::u16string& number);
    // The account's messages with one number (the conversation).
    std::vector<CTvkDataSMS> Conversation(const std::u16string& number);

    // ---- writing: true when the statement succeeded ----
    // id -1 inserts the message for the current account, any other id updates its status.
    bool Save(const CTvkDataSMS& sms);
    bool SetStatusByNumber(int status, const std::u16string& number);
    bool Delete(int id);

  private:
    UserDatabase& db_;
};

}  // namespace tvk
