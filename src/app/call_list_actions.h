#pragma once
// What the call list asks of the hub beyond its own rules: dialling an entry by the hub's dial
// rules, and adding ticked entries to the contact book. The hub implements it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class CallListActions {
  public:
    // Dials an entry of the list (the window of an outgoing call shows its name); false with
    // the refusal shown when the hub's rules refuse it.
    virtual bool DialFromList(const std::u16string& name, std::u16string number, bool viaPhone) = 0;
    // Adds the contacts in one transaction, each with the location of its number, and reloads
    // the contacts page; how many were new (numbers already in the book are left as they are).
    // Nothing when the batch could not be stored (the failure is shown, nothing is added).
    virtual std::optional<size_t> AddContactsBatch(const std::vector<CTvkDataContact>& contacts) = 0;

  protected:
    ~CallListActions() = default;
};

}  // namespace tvk
