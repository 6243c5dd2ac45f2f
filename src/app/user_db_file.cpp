/*
 * Makes the user database from the template and opens it. CopyTemplateOnce copies through a
 * ".part" file and hard-links it to the final name, so the target appears either complete or not
 * at all. OpenUserDatabase creates the data folder, runs that copy, then opens the database,
 * upgrades it and sets its account scope.
 */
#include "app/user_db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/log.h"
#include "common/text.h"
#include "data/user_database.h"

namespace tvk {

void CopyTemplateOnce(const std::string& from, const std::string& to) {
    // An existing file that holds tables is kept untouched, and only a table-less one is removed
    // and remade.
    if (::access(to.c_str(), F_OK) == 0) {
        if (!UserDatabase::HoldsNoTables(to))
            return;
        spdlog::warn("The user database {} holds no tables; it is made again from the template", to);
        ::unlink(to.c_str());
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        spdlog::error("Cannot read the template database {}: {}", from, std::strerror(errno));
        return;
    }
    // A broken template is not copied: the user's database would stay broken after a repair.
    if (!UserDatabase::IsUsableDatabaseFile(from)) {
        spdlog::error("The template database {} is damaged; reinstall Tovrilka Dialer", from);
        ::close(in);
        return;
    }
    const std::string tmp = to + ".part";
    // Mode 0600 lets only the owner read or write the new database.
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        spdlog::error("Cannot create the user database {}: {}", to, std::strerror(errno));
        ::close(in);
        return;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            break;
        // A short write fails the copy just like an error does, so a partial file is never linked.
        if (n < 0 || ::write(out, buf, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    // fsync runs even after a failed copy, and ok stays false if either step failed.
    ok = ::fsync(out) == 0 && ok;
    ::close(out);
    ::close(in);
    // link() fails when the target appeared meanwhile: never overwrite a user database.
    if (!ok || ::link(tmp.c_str(), to.c_str()) != 0) {
        // EEXIST means the target appeared meanwhile, which is not logged as an error.
        if (errno != EEXIST)
            spdlog::error("Cannot copy the template database to {}: {}", to, std::strerror(errno));
    } else {
        spdlog::info("Created the user database {} from the template", to);
    }
    ::unlink(tmp.c_str());
}

bool OpenUserDatabase(const AppFolders& folders, const std::u16string& account, UserDatabase& db) {
    std::error_code ignored;  // a folder that cannot be made shows as a database that cannot be opened
    std::filesystem::create_directories(folders.data, ignored);
    CopyTemplateOnce(folders.templateDb, folders.userDb);
    if (!db.Open(U16(folders.userDb)))
        return false;
    db.RunUpgrades();
    db.SetAccount(account);
    return true;
}

}  // namespace tvk
