#pragma once
// What happens to a call from a number on the blocklist, kept in the INI file (section
// "blocklist", key "incoming"): "reject" (the default) rejects it through the box at once, with no
// window; "mark" lets it ring as any call does ("show, but mark as blocked"). Either way its row
// in the call log says it was blocked and the entry counts it.
#include <string_view>

namespace tvk {

class CFileConfig;

inline constexpr std::u16string_view kBlocklistSection = u"blocklist";

enum class BlockedCallHandling { kReject, kShowMarked };

// An unknown value reads as kReject (the log says so): a typo must not let blocked calls ring.
BlockedCallHandling ReadBlockedCallHandling(const CFileConfig& ini);
bool SaveBlockedCallHandling(const CFileConfig& ini, BlockedCallHandling handling);

}  // namespace tvk
