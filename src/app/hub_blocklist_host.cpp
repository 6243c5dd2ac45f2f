// The blocklist dialog's and the menus' questions, answered by the hub over the do-not-call table.
#include <ctime>

#include "app/hub.h"
#include "app/hub_hosts.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {

std::vector<DoNotCallEntry> HubBlocklistHost::Blocklist() {
    return hub_.Db().DoNotCall().Blocklist();
}

// True when the do-not-call table finds any entry blocking this number; the lookup result itself
// is dropped.
bool HubBlocklistHost::IsBlocked(const std::u16string& number) {
    return hub_.Db().DoNotCall().FindBlocking(number).has_value();
}

// Maps the table's four outcomes to a result. A new entry and an existing one both return true,
// but only a new one is logged. Invalid input tells the user a number is needed. kFailed leaves
// the switch for the shared write-failure path below.
bool HubBlocklistHost::Block(const std::u16string& numberOrPattern, const std::u16string& note) {
    switch (hub_.Db().DoNotCall().Block(numberOrPattern, note, std::time(nullptr))) {
        case DoNotCallTable::Added::kAdded:
            spdlog::info("Blocked {}", U8(numberOrPattern));
            return true;
        case DoNotCallTable::Added::kAlreadyThere:
            return true;
        case DoNotCallTable::Added::kInvalid:
            hub_.Notice(kBlockNeedsNumber);
            return false;
        case DoNotCallTable::Added::kFailed:
            break;
    }
    // Reached only from kFailed: logs the user database's last error, then tells the user.
    spdlog::error("The blocklist could not be written: {}", hub_.Db().UserDb().LastError());
    hub_.Notice(kBlocklistNotWritten);
    return false;
}

bool HubBlocklistHost::Unblock(const std::u16string& numberOrPattern) {
    // An empty optional means the write failed; otherwise it holds how many entries were removed.
    const std::optional<int> changed = hub_.Db().DoNotCall().Unblock(numberOrPattern);
    if (!changed) {
        spdlog::error("The blocklist could not be written: {}", hub_.Db().UserDb().LastError());
        hub_.Notice(kBlocklistNotWritten);
        return false;
    }
    // Zero removed means nothing matched the given text: the user is told and the call reports
    // false.
    if (*changed == 0) {
        hub_.Notice(numberOrPattern + u" 不在黑名单中");
        return false;
    }
    spdlog::info("Unblocked {}", U8(numberOrPattern));
    return true;
}

BlockedCallHandling HubBlocklistHost::Handling() const {
    return ReadBlockedCallHandling(hub_.Ini());
}

// The caller gets no result; a failed save shows up only as a notice to the user.
void HubBlocklistHost::SetHandling(BlockedCallHandling handling) {
    if (!SaveBlockedCallHandling(hub_.Ini(), handling))
        hub_.Notice(u"设置未能保存：配置文件无法写入");
}

}  // namespace tvk
