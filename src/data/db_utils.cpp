#include "data/db_utils.h"

namespace tvk {

DBUtils::~DBUtils() {
    Close();
}

bool DBUtils::IsUsableDatabaseFile(const std::string& path) {
    return UserDatabase::IsUsableDatabaseFile(path);
}

bool DBUtils::HoldsNoTables(const std::string& path) {
    return UserDatabase::HoldsNoTables(path);
}

bool DBUtils::Open(const std::u16string& userDbPath, const std::u16string& locationDbPath) {
    Close();
    const bool user = OpenUserDb(userDbPath);
    const bool location = OpenLocationDb(locationDbPath);
    return user && location;
}

bool DBUtils::OpenUserDb(const std::u16string& path) {
    return userDb_.Open(path);
}

bool DBUtils::OpenLocationDb(const std::u16string& path) {
    return location_.Open(path);
}

bool DBUtils::OpenUserDbToRead(const std::u16string& path) {
    Close();
    return userDb_.OpenToRead(path);
}

void DBUtils::Close() {
    userDb_.Close();
    location_.Close();
}

void DBUtils::RunUpgrades() {
    userDb_.RunUpgrades();
}

std::vector<CTvkDataContact> DBUtils::ListContacts(bool withUnowned) {
    return withUnowned ? contacts_.List() : contacts_.ListOwn();
}
std::vector<CTvkDataContact> DBUtils::FirstContactsByNameIndex(int limit) {
    return contacts_.FirstByNameIndex(limit);
}
std::vector<CTvkDataContact> DBUtils::ListOwnContactsAfter(int afterId, int limit) {
    return contacts_.ListOwnAfter(afterId, limit);
}
int DBUtils::CountOwnContacts() {
    return contacts_.CountOwn();
}
std::vector<CTvkDataContact> DBUtils::SearchContacts(const std::u16string& key) {
    return contacts_.Search(key);
}
std::vector<CTvkDataContact> DBUtils::NamedContactsOfAccount() {
    return contacts_.NamedOfAccount();
}
std::vector<CTvkDataCallLog> DBUtils::ListCallLog() {
    return callLog_.List();
}
std::vector<CTvkDataCallLog> DBUtils::CallLogByDates(const std::u16string& from, const std::u16string& to) {
    return callLog_.ByDates(from, to);
}
std::vector<CTvkDataCallLog> DBUtils::CallLogByNumber(const std::u16string& number) {
    return callLog_.ByNumber(number);
}
CTvkDataCallLog DBUtils::LatestCallOfAccount() {
    return callLog_.LatestOfAccount();
}
CTvkDataCallLog DBUtils::CallById(int id) {
    return callLog_.ById(id);
}
int DBUtils::HighestCallId(const std::u16string& number) {
    return callLog_.HighestId(number);
}
std::vector<CTvkDataSMS> DBUtils::ListSms() {
    return sms_.List();
}
std::vector<CTvkDataSMS> DBUtils::ListSmsBefore(int beforeId, int limit) {
    return sms_.ListBefore(beforeId, limit);
}
CTvkDataSMS DBUtils::LatestSmsWithNumber(const std::u16string& number) {
    return sms_.LatestWithNumber(number);
}
std::vector<CTvkDataSMS> DBUtils::ConversationSms(const std::u16string& number) {
    return sms_.Conversation(number);
}

CTvkDataNote DBUtils::NoteOfCall(int logId) {
    return notes_.OfCall(logId);
}
CTvkDataNote DBUtils::NoteById(int id) {
    return notes_.ById(id);
}
std::optional<CTvkDataNote> DBUtils::ReadNote(int id) {
    return notes_.Read(id);
}
CTvkDataContact DBUtils::ContactByNumber(const std::u16string& number) {
    return contacts_.ByNumber(number);
}
std::vector<CTvkDataTempSMS> DBUtils::ListTemplates() {
    return templates_.List();
}
CTvkDataSet DBUtils::ReadSettings() {
    return settings_.Read();
}
std::vector<CTvkAccount> DBUtils::ReadAllAccounts() {
    return users_.All();
}
CTvkAccount DBUtils::ReadMostRecentAccount() {
    return users_.MostRecent();
}
CTvkAccount DBUtils::ReadAccount(const std::u16string& acount) {
    return users_.Read(acount);
}
bool DBUtils::AddContact(const CTvkDataContact& contact) {
    return contacts_.Add(contact);
}
bool DBUtils::AddCall(const CTvkDataCallLog& call) {
    return callLog_.Add(call);
}
bool DBUtils::AddCallOf(const CTvkDataCallLog& call, const std::u16string& user) {
    return callLog_.AddFor(call, user);
}
bool DBUtils::AddNote(const CTvkDataNote& note) {
    return notes_.Add(note);
}
bool DBUtils::SaveSms(const CTvkDataSMS& sms) {
    return sms_.Save(sms);
}
bool DBUtils::SetSmsStatusByNumber(int status, const std::u16string& number) {
    return sms_.SetStatusByNumber(status, number);
}
bool DBUtils::SaveTemplate(const CTvkDataTempSMS& temp) {
    return templates_.Save(temp);
}
bool DBUtils::SaveSettings(const CTvkDataSet& set) {
    return settings_.Save(set);
}
bool DBUtils::SaveAccount(CTvkAccount account) {
    return users_.Save(std::move(account));
}
bool DBUtils::UpdateContact(const CTvkDataContact& contact) {
    return contacts_.Update(contact);
}
bool DBUtils::SetCallRecording(const CTvkDataCallLog& call) {
    return callLog_.SetRecording(call);
}
bool DBUtils::SetCallRecordingOf(const CTvkDataCallLog& call, const std::u16string& user) {
    return callLog_.SetRecordingFor(call, user);
}
bool DBUtils::UpdateNote(const CTvkDataNote& note) {
    return notes_.Update(note);
}
bool DBUtils::DeleteAllContacts() {
    return contacts_.DeleteOwn();
}
bool DBUtils::DeleteContact(int id) {
    return contacts_.Delete(id);
}
bool DBUtils::DeleteCall(int id) {
    return callLog_.Delete(id);
}
bool DBUtils::DeleteSms(int id) {
    return sms_.Delete(id);
}
bool DBUtils::DeleteTemplate(int id) {
    return templates_.Delete(id);
}
bool DBUtils::DeleteNote(int id) {
    return notes_.Delete(id);
}
bool DBUtils::InTransaction(const std::function<void()>& body) {
    return userDb_.InTransaction(body);
}
bool DBUtils::RunInTransaction(const std::function<bool()>& body) {
    return userDb_.RunInTransaction(body);
}
bool DBUtils::BeginTransaction() {
    return userDb_.BeginTransaction();
}
bool DBUtils::EndTransaction(bool keep) {
    return userDb_.EndTransaction(keep);
}
bool DBUtils::AddContactsInTransaction(const std::vector<CTvkDataContact>& contacts) {
    return contacts_.AddAll(contacts);
}
int64_t DBUtils::LastInsertId() const {
    return userDb_.LastInsertId();
}
int DBUtils::LastChanges() const {
    return userDb_.LastChanges();
}
std::string DBUtils::LastError() const {
    return userDb_.LastError();
}
void DBUtils::SetBusyWait(int milliseconds) {
    userDb_.SetBusyWait(milliseconds);
}
std::vector<std::u16string> DBUtils::RecordIds() {
    return callLog_.RecordIds();
}
int DBUtils::UnrecordedCallAtOrBefore(const std::u16string& phone, const std::u16string& logtime) {
    return callLog_.UnrecordedAtOrBefore(phone, logtime);
}
bool DBUtils::LinkRecording(int id, const std::u16string& recordid) {
    return callLog_.LinkRecording(id, recordid);
}
std::u16string DBUtils::NumberLocation(const std::u16string& number) {
    return location_.Describe(number);
}
std::u16string DBUtils::AreaCode(const std::u16string& number) {
    return location_.AreaCode(number);
}

}  // namespace tvk
