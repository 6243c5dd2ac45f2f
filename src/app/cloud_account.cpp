#include "app/cloud_account.h"

#include "app/main_window.h"

namespace tvk {

CloudAccount::CloudAccount(CMainWndUI& hub)
    : context_(hub),
      account_(context_, hub, hub.Session()),
      sync_(context_, hub, account_.UserId()),
      updates_(context_, hub) {}

}  // namespace tvk
