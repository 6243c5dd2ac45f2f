/*
 * Holds the outcome table that InfoOf reads by code and the order PanelOutcomes returns; both are
 * constexpr arrays, so a lookup allocates nothing and the span points at static storage.
 */
#include "app/call_outcome.h"

#include <array>

namespace tvk {
namespace {

constexpr uint32_t kBlue = 0x0099FF;

// Each entry sits at the index equal to its code (kNotContacted at 0 through kDone at 10), which
// lets InfoOf index the array by code directly.
constexpr std::array<OutcomeInfo, 11> kOutcomes = {{
    {kNotContacted, u"未联系", kBlue, false, AfterOutcome::kDueNow},
    {kContacted, u"已联系", kBlue, true, AfterOutcome::kClosed},
    {kNoAnswer, u"未接通", kBlue, false, AfterOutcome::kRetryLater},
    {kContactAgain, u"再联系", kBlue, true, AfterOutcome::kAgainLater},
    {kDoNotCall, u"黑名单", 0xFF0000, false, AfterOutcome::kClosed},
    {kBusy, u"占线", 0xFF9900, false, AfterOutcome::kRetryLater},
    {kWrongNumber, u"空号/错号", 0x999999, false, AfterOutcome::kClosed},
    {kInterested, u"有意向", 0x00AA00, true, AfterOutcome::kClosed},
    {kNotInterested, u"无意向", 0x666666, true, AfterOutcome::kClosed},
    {kCallBack, u"预约回拨", 0x9933CC, true, AfterOutcome::kAgainLater},
    {kDone, u"已完成", 0x009933, true, AfterOutcome::kClosed},
}};

// kNotContacted, kContacted and kContactAgain are not here, so the panel never offers them.
constexpr std::array<int, 8> kPanel = {kNoAnswer,      kBusy,     kWrongNumber, kInterested,
                                       kNotInterested, kCallBack, kDone,        kDoNotCall};

}  // namespace

std::span<const int> PanelOutcomes() {
    return kPanel;
}

OutcomeInfo InfoOf(int code) {
    if (code >= 0 && code < static_cast<int>(kOutcomes.size()))
        return kOutcomes[static_cast<size_t>(code)];
    return {code, u"", kBlue, false, AfterOutcome::kClosed};
}

}  // namespace tvk
