/*
 * Finds and reassigns the rows of the four owned tables whose user is empty or NULL. Both methods
 * build one statement per table from the same name list, so a table added to that list is covered
 * by both.
 */
#include "data/account_records.h"

#include "common/log.h"
#include "common/text.h"
#include "data/user_database.h"

namespace tvk {
namespace {

// The tables whose rows carry their owner in `user`.
constexpr const char* kOwnedTables[] = {"table_contact", "table_log", "table_sms", "table_note"};

}  // namespace

// Checks the tables in order and returns at the first one that holds an unowned row.
bool AccountRecords::AnyUnowned() {
    for (const char* table : kOwnedTables) {
        Statement s = db_.Prepare(std::string("select exists(select 1 from ") + table +
                                  " where user='' or user is null)");
        if (s.Step() && s.Int(0) == 1)
            return true;
    }
    return false;
}

bool AccountRecords::GiveUnownedTo(const std::u16string& acount) {
    // The four updates share one transaction; a failed update makes the body return false, and
    // that result is what `given` reports.
    const bool given = db_.RunInTransaction([&] {
        for (const char* table : kOwnedTables) {
            Statement s = db_.Prepare(std::string("update ") + table +
                                      " set user=:owner where user='' or user is null");
            s.Bind(":owner", acount);
            if (!s.Run())
                return false;
        }
        return true;
    });
    if (!given)
        spdlog::error("Cannot give the records made without an account to {}", U8(acount));
    return given;
}

}  // namespace tvk
