#pragma once
// What the blocklist dialog and the menus of the call log and the contacts may ask of the hub:
// the entries of the one do-not-call list that block incoming calls, blocking and unblocking a
// number or pattern, and how a blocked call is handled. The rules (what a pattern is, that a
// number already on the do-not-call list gains the flag, what the user is told) live behind it.
// UI thread only.
#include <string>
#include <vector>

#include "app/blocklist_settings.h"
#include "data/do_not_call_table.h"

namespace tvk {

class BlocklistHost {
  public:
    virtual ~BlocklistHost() = default;

    // The account's blocking entries, oldest first (nothing when the list cannot be read).
    virtual std::vector<DoNotCallEntry> Blocklist() = 0;
    // Whether a call from `number` would be blocked.
    virtual bool IsBlocked(const std::u16string& number) = 0;
    // Blocks a number or a pattern ("400*") with a note. False, with the reason told to the user
    // ("请输入号码或号段，如 400*", a database that refused), when nothing changed; true also
    // when it was blocked already.
    virtual bool Block(const std::u16string& numberOrPattern, const std::u16string& note) = 0;
    // Stops blocking it; false, with the reason told, when it was not blocked or the list could
    // not be written.
    virtual bool Unblock(const std::u16string& numberOrPattern) = 0;

    virtual BlockedCallHandling Handling() const = 0;
    virtual void SetHandling(BlockedCallHandling handling) = 0;
};

}  // namespace tvk
