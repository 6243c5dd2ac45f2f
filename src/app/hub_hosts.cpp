#include "app/hub_hosts.h"

#include "app/hub.h"
#include "app/temp_contacts.h"

namespace tvk {

HubHosts::HubHosts(CMainWndUI& hub)
    : callLog_(hub),
      callList_(std::make_unique<TempContacts>(hub.PartsForCallList())),
      settings_(hub),
      desktop_(hub),
      lock_(hub),
      firmware_(hub),
      quickCall_(hub),
      numberLocation_(hub),
      cloudAccount_(hub),
      report_(hub, *callList_) {}

HubHosts::~HubHosts() = default;

CallListHost& HubHosts::CallList() {
    return *callList_;
}

}  // namespace tvk
