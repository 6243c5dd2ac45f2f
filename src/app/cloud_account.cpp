#include "app/cloud_account.h"

#include "app/main_window.h"

namespace tvk {

// The hub's current account is the hub's own; CloudAccount, its friend, hands it to the flows that
// change it.
CloudAccount::CloudAccount(CMainWndUI& hub)
    : context_(hub),
      account_(context_, hub,
               HubAccount{hub.currentAccount_, hub.accounts_, [&hub] { hub.ReloadAccountPages(); }}),
      sync_(context_, hub, account_.UserId()),
      updates_(context_, hub) {}

}  // namespace tvk
