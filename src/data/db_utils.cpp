/*
 * Both databases are reopened from scratch; the location database is opened even when the user
 * database failed.
 */
#include "data/db_utils.h"

namespace tvk {

bool DBUtils::Open(const std::u16string& userDbPath, const std::u16string& locationDbPath) {
    Close();
    const bool user = userDb_.Open(userDbPath);
    const bool location = location_.Open(locationDbPath);
    return user && location;
}

void DBUtils::Close() {
    userDb_.Close();
    location_.Close();
}

}  // namespace tvk
