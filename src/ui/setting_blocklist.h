#pragma once
// "黑名单": the numbers and patterns whose incoming calls are blocked, with their note, the time
// each was added and how many calls each has blocked; a number or pattern to add with a note,
// the ticked row to remove, and the switch "来电显示，但标记为已拦截" (show, but mark as blocked).
// The entries are the do-not-call list's own (BlocklistHost): there is no second list.
#include "ui/setting_base.h"

class QCheckBox;
class QTableWidget;

namespace tvk {

class BlocklistHost;

class CSettingBlocklist : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingBlocklist(BlocklistHost& blocklist, QWidget* mainWindow);
    // The list again (after a change made elsewhere: the call log's or a contact's menu).
    void Reload();

    QTableWidget* Table() const { return table_; }

  private:
    BlocklistHost& blocklist_;
    QTableWidget* table_;
};

}  // namespace tvk
