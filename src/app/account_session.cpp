/*
 * Holds copies of the current account and of the stored accounts, both read from UsersTable. The
 * account scope itself lives in UserDatabase. Methods that change stored rows either read the
 * copies again or patch them, so they match the table.
 */
#include "app/account_session.h"

#include "data/user_database.h"
#include "data/users_table.h"

namespace tvk {

void AccountSession::ReadStored() {
    // When no account is stored, current_ takes whatever MostRecent returns for an empty table.
    current_ = users_.MostRecent();
    stored_ = users_.All();
}

const std::vector<CTvkAccount>& AccountSession::ReadStoredAgain() {
    stored_ = users_.All();
    return stored_;
}

const std::u16string& AccountSession::Scope() const {
    return db_.Account();
}

void AccountSession::SetScope(std::u16string acount) {
    // Setting the scope it already is returns here, with no generation counted and no listener
    // run.
    if (acount == db_.Account())
        return;
    db_.SetAccount(std::move(acount));
    ++generation_;
    // A listener may listen or unlisten meanwhile: each runs from a copy.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener();
}

int AccountSession::Listen(std::function<void()> listener) {
    // Ids start at 1 and are never reused, so an Unlisten with an old id cannot remove a newer
    // listener.
    listeners_.emplace(++nextListener_, std::move(listener));
    return nextListener_;
}

bool AccountSession::ForgetPasswordHash(const std::u16string& acount) {
    // The copies are cleared even when the database refused. The program then forgets the hash for
    // this run, and the return value reports only what the database did.
    const bool forgotten = users_.ForgetPasswordHash(acount);
    if (current_.acount == acount)
        current_.password.clear();
    for (CTvkAccount& a : stored_) {
        if (a.acount == acount)
            a.password.clear();
    }
    return forgotten;
}

CTvkAccount AccountSession::Find(const std::u16string& acount) {
    return users_.Read(acount);
}

bool AccountSession::Save(const CTvkAccount& account) {
    return users_.Save(account);
}

void AccountSession::MakeCurrent(const std::u16string& acount) {
    // An unknown account becomes an empty record, as Find describes.
    current_ = users_.Read(acount);
    stored_ = users_.All();
}

}  // namespace tvk
