/*
 * Turns a call list's funnel into report stages and rebuilds the funnel of the list remembered in
 * the INI file. `FunnelStages` gives each count a key and a label in the progress line's order.
 * `RememberedListFunnel` reads the file and its column letters from the INI, reads the list and
 * the account's do-not-call list, and counts through a `DialPlan` built with the work rules. Any
 * missing or unreadable input yields no funnel.
 */
#include "app/list_funnel.h"

#include "app/call_list.h"
#include "app/call_list_settings.h"
#include "app/do_not_call_command.h"
#include "common/file_config.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {

std::vector<reports::FunnelStage> FunnelStages(const Funnel& f) {
    // Counts are widened from `size_t` to the `long long` a stage carries.
    auto count = [](size_t n) { return static_cast<long long>(n); };
    return {{"total", u"共", count(f.total)},
            {"due", u"待拨", count(f.due)},
            {"dialled", u"已拨", count(f.dialled)},
            {"reached", u"接通", count(f.reached)},
            {"interested", u"有意向", count(f.interested)},
            {"done", u"完成", count(f.done)},
            {"do_not_call", u"禁呼", count(f.doNotCall)},
            {"duplicates", u"重复", count(f.duplicates)}};
}

std::optional<Funnel> RememberedListFunnel(const AppFolders& folders, const std::u16string& account,
                                           std::time_t now) {
    CFileConfig ini;
    ini.SetIniPath(folders.ini);
    constexpr std::u16string_view kSection = u"selection_tempcontacts";
    const std::u16string file = ini.GetValue(kSection, u"key_file");
    const CallListColumns columns{ColumnFromLetters(ini.GetValue(kSection, u"key_name")),
                                  ColumnFromLetters(ini.GetValue(kSection, u"key_phone")),
                                  ColumnFromLetters(ini.GetValue(kSection, u"key_remark"))};
    // Only the name and number columns are required; a negative remark column does not stop the
    // count.
    if (file.empty() || columns.name < 0 || columns.number < 0)
        return std::nullopt;
    CallListError error;
    const auto entries = ReadCallList(U8(file), columns, &error);
    if (!entries) {
        spdlog::warn("The report goes without the call list's progress: {} cannot be read ({})", U8(file),
                     error.detail);
        return std::nullopt;
    }
    // An unreadable do-not-call list also gives no funnel, with no log line here.
    const std::optional<DoNotCallSet> doNotCall = ReadDoNotCallList(folders, account);
    if (!doNotCall)
        return std::nullopt;
    // The lambda holds `doNotCall` by reference; it lives until `Count` returns.
    DialPlan plan(*entries, ReadWorkSettings(ini).rules,
                  [&](const std::u16string& n) { return doNotCall->Contains(n); });
    return plan.Count(now);
}

}  // namespace tvk
