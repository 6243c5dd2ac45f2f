/*
 * Reads and writes how blocked calls are handled, stored under the key incoming of the blocklist
 * section as the word mark or reject.
 */
#include "app/blocklist_settings.h"

#include "common/file_config.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {

BlockedCallHandling ReadBlockedCallHandling(const CFileConfig& ini) {
    const std::u16string value = ini.GetValue(kBlocklistSection, u"incoming");
    if (value == u"mark")
        return BlockedCallHandling::kShowMarked;
    // An empty or absent key is the plain default and logs nothing; only a word other than mark or
    // reject draws the warning.
    if (!value.empty() && value != u"reject")
        spdlog::warn("Setting incoming of the blocklist is \"{}\": blocked calls are rejected", U8(value));
    return BlockedCallHandling::kReject;
}

// Writes only the two words the reader knows, so a saved setting reads back unchanged; the result
// is the INI write's own.
bool SaveBlockedCallHandling(const CFileConfig& ini, BlockedCallHandling handling) {
    return ini.SetValue(kBlocklistSection, u"incoming",
                        handling == BlockedCallHandling::kShowMarked ? u"mark" : u"reject");
}

}  // namespace tvk
