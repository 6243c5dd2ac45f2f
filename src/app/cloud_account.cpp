#include "app/cloud_account.h"

#include <utility>

namespace tvk {

CloudAccount::CloudAccount(Parts parts)
    : context_(parts.loop, parts.shell, parts.ini, parts.settings, std::move(parts.cookieFile)),
      account_(context_, parts.session),
      sync_(context_, parts.session, parts.userDb, parts.contacts, account_.UserId()),
      updates_(context_) {}

}  // namespace tvk
