/*
 * Builds every host from the one hub. The temporary-contacts list and the contact-import worker
 * are made on the heap and handed out by interface.
 */
#include "app/hub_hosts.h"

#include "app/hub.h"
#include "app/temp_contacts.h"

namespace tvk {

// Members are built in declaration order, so callList_ already exists when report_ is given
// *callList_.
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
      webhooks_(hub),
      blocklist_(hub),
      contactImport_(std::make_unique<ContactImportWorker>(hub.Loop(), hub.ContactImportSetup())),
      report_(hub, *callList_) {}

ContactImportHost& HubHosts::ContactImport() {
    return *contactImport_;
}

HubHosts::~HubHosts() = default;

CallListHost& HubHosts::CallList() {
    return *callList_;
}

}  // namespace tvk
