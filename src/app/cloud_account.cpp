/*
 * Wires one shared flow context into the three flow groups. Members build in declaration order, so
 * `account_` exists before `sync_` reads its user id.
 */
#include "app/cloud_account.h"

#include <utility>

namespace tvk {

CloudAccount::CloudAccount(Parts parts)
    : context_(parts.loop, parts.shell, parts.ini, parts.settings, std::move(parts.cookieFile)),
      account_(context_, parts.session, parts.userDb),
      sync_(context_, parts.session, parts.contacts, account_.UserId(), [this] { account_.SessionLost(); }),
      updates_(context_) {}

}  // namespace tvk
