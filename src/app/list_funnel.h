#pragma once
// The call list's funnel as a report carries it: the page's report takes the counts of the list
// on the page, the command line those of the list the program loads at start. The stages keep the
// progress line's order and words.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/app_folders.h"
#include "app/dial_plan.h"
#include "reports/call_report.h"

namespace tvk {

std::vector<reports::FunnelStage> FunnelStages(const Funnel& funnel);

// The funnel at `now` of the list remembered in the INI file ([selection_tempcontacts]), checked
// against `account`'s do-not-call list; nothing when no list is remembered or it cannot be read
// (a report is then made without one, and the reason is logged).
std::optional<Funnel> RememberedListFunnel(const AppFolders& folders, const std::u16string& account,
                                           std::time_t now);

}  // namespace tvk
