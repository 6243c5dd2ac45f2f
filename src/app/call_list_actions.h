#pragma once
// What the call list asks of the hub beyond its own rules: dialling an entry by the hub's dial
// rules, and adding ticked entries to the contact book. The hub implements it.
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class CallListActions {
  public:
    // Dials an entry of the list (the window of an outgoing call shows its name); false with
    // the refusal shown when the hub's rules refuse it.
    virtual bool DialFromList(const std::u16string& name, std::u16string number, bool viaPhone) = 0;
    // Adds the contacts in one transaction; false when it cannot start (the failure is shown).
    virtual bool AddContactsBatch(const std::vector<CTvkDataContact>& contacts) = 0;

  protected:
    ~CallListActions() = default;
};

}  // namespace tvk
