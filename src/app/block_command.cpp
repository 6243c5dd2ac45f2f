/*
 * Carries out the --block command on the account's user database. It prints one tab-separated line
 * per result on standard output, and prints failures on standard error with exit code 1. It opens
 * the database and wraps it in a do-not-call table, then runs the list, add or remove branch named
 * by the parsed options.
 */
#include "app/block_command.h"

#include <cstdio>
#include <ctime>

#include "app/tab_field.h"
#include "app/user_db_file.h"
#include "common/text.h"
#include "data/do_not_call_table.h"
#include "data/user_database.h"

namespace tvk {
namespace {

// Prefixes the reason with the program's name and gives exit code 1, so each failing branch can
// return its result in one statement.
int Fail(const std::string& why) {
    std::fprintf(stderr, "tovrilka-dialer: %s\n", why.c_str());
    return 1;
}

}  // namespace

// Any action other than list or add is handled as remove; `options.block` is dereferenced
// unchecked, so the options must hold a block request.
int RunBlockCommand(const AppOptions& options, const AppFolders& folders) {
    UserDatabase db;
    if (!OpenUserDatabase(folders, U16(options.account), db))
        return Fail("the database " + folders.userDb + " cannot be opened");
    DoNotCallTable table(db);
    const std::string& action = options.block->action;
    const std::string& text = options.block->argument;
    if (action == "list") {
        for (const DoNotCallEntry& e : table.Blocklist()) {
            // One entry per line, fields separated by tabs, the count of blocked calls last.
            std::printf("%s\t%s\t%s\t%d\n", TabField(e.number).c_str(), TabField(e.reason).c_str(),
                        TabField(e.added).c_str(), e.blockedCalls);
        }
        // A failed flush of standard output, such as a closed pipe, turns into exit code 1 instead
        // of a silent success.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (action == "add") {
        // The current time is stored as the moment added; without --remark the note is empty.
        switch (table.Block(U16(text), U16(options.remark.value_or("")), std::time(nullptr))) {
            case DoNotCallTable::Added::kAdded:
                std::printf("blocked\t%s\n", text.c_str());
                return 0;
            // An entry that is already blocked still exits with 0, so running the same command
            // twice does no harm.
            case DoNotCallTable::Added::kAlreadyThere:
                std::printf("already blocked\t%s\n", text.c_str());
                return 0;
            case DoNotCallTable::Added::kInvalid:
                return Fail("\"" + text + "\" is no number or pattern (it has no digit)");
            case DoNotCallTable::Added::kFailed:
                return Fail("the blocklist could not be written: " + db.LastError());
        }
    }
    // remove
    const auto changed = table.Unblock(U16(text));
    if (!changed)
        return Fail("the blocklist could not be written: " + db.LastError());
    if (*changed == 0)
        return Fail(text + " is not on the blocklist");
    std::printf("unblocked\t%d\n", *changed);
    return 0;
}

}  // namespace tvk
