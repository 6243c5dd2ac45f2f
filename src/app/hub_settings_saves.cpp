// Every change of the settings record is saved as a whole; the record in memory takes the change
// only when the database did, so the program never runs on values the database does not hold.
// A failed save is reported to the user.
#include "app/hub.h"
#include "common/log.h"

namespace tvk {

bool CMainWndUI::ChangeSettings(const std::function<void(CTvkDataSet&)>& change) {
    CTvkDataSet changed = settings_;
    change(changed);
    if (db_.Settings().Save(changed)) {
        settings_ = std::move(changed);
        return true;
    }
    spdlog::error("The settings were not saved: {}", db_.UserDb().LastError());
    Notice(u"设置保存失败，数据库暂时无法写入，请稍后再试。");
    return false;
}

}  // namespace tvk
