#include "app/account_session.h"

#include "data/user_database.h"
#include "data/users_table.h"

namespace tvk {

void AccountSession::ReadStored() {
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
    db_.SetAccount(std::move(acount));
}

CTvkAccount AccountSession::Find(const std::u16string& acount) {
    return users_.Read(acount);
}

bool AccountSession::Save(const CTvkAccount& account) {
    return users_.Save(account);
}

void AccountSession::MakeCurrent(const std::u16string& acount) {
    current_ = users_.Read(acount);
    stored_ = users_.All();
}

}  // namespace tvk
