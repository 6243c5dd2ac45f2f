// Recordings that no call-log row names: a crash or a power loss during a recording leaves a
// playable file whose row never got its `recordid`. At start each such file is linked to its
// call: the same number, the newest call at or before the time in its name that has no
// recording yet. Files whose name is not one the recorder makes, or that find no such call,
// are left as they are.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/hub.h"
#include "call/recording_name.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {

void CMainWndUI::LinkOrphanRecordings() {
    std::error_code ec;
    std::filesystem::directory_iterator it(folders_.rec, ec);
    if (ec)
        return;
    const std::vector<std::u16string> named = db_.CallLog().RecordIds();
    const std::set<std::u16string> filed(named.begin(), named.end());
    struct Orphan {
        std::u16string base;
        RecordingOfCall call;
    };
    std::vector<Orphan> orphans;
    for (const auto& entry : it) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".mp3" || !entry.is_regular_file(ec))
            continue;
        auto base = Utf8ToUtf16(path.stem().string());
        if (!base || filed.count(*base))
            continue;
        if (auto call = ReadRecordingBaseName(*base))
            orphans.push_back({std::move(*base), std::move(*call)});
    }
    // Oldest first: of two recordings of one call, the first gets it.
    std::sort(orphans.begin(), orphans.end(),
              [](const Orphan& a, const Orphan& b) { return a.base < b.base; });
    for (const Orphan& o : orphans) {
        const int id = db_.CallLog().UnrecordedAtOrBefore(o.call.number, o.call.logtime);
        if (id > 0 && db_.CallLog().LinkRecording(id, o.base)) {
            spdlog::info("Linked the recording {} to its call (call-log row {}); no row named it", U8(o.base),
                         id);
        } else {
            spdlog::warn("The recording {} names no call in the call log; it is left as it is", U8(o.base));
        }
    }
}

}  // namespace tvk
