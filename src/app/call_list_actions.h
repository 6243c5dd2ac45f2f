#pragma once
// What the call list asks of the hub beyond its own rules: dialling an entry by the hub's dial
// rules, and adding ticked entries to the contact book. The hub implements it.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/call_list_checks.h"
#include "app/dial_plan.h"
#include "data/do_not_call_table.h"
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

    // ---- working a list ----
    // The user database and the account a list is checked against when it loads (read off the
    // UI thread with a connection of the list's own, see call_list_checks.h).
    virtual CallListDatabaseRef ListDatabase() = 0;
    // Puts numbers on the do-not-call list (those already there keep their first entry).
    virtual void AddToDoNotCall(const std::vector<std::u16string>& numbers, const std::u16string& reason,
                                DoNotCallSource source) = 0;
    // A note with a reminder at `at` on `number`, which brings the user back to it. False (told)
    // when it could not be stored.
    virtual bool AddCallbackNote(const std::u16string& name, const std::u16string& number, std::time_t at,
                                 const std::u16string& remark) = 0;

  protected:
    ~CallListActions() = default;
};

}  // namespace tvk
