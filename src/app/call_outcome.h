#pragma once
// The outcomes of a call from a call list, as the status code of column CV holds them. Codes 1 to
// 4 keep the meaning the temporary contacts page has always given them (contacted, did not get
// through, contact again, blacklist); the outcomes a list worker also needs take the codes above.
// Each code says whether the person was reached, whether the row comes back later and whether it
// closes the row, so the dial plan, the funnel and the outcome panel read one table.
#include <cstdint>
#include <span>
#include <string>

namespace tvk {

enum OutcomeCode : int {
    kNotContacted = 0,
    kContacted = 1,
    kNoAnswer = 2,      // "未接通": did not get through
    kContactAgain = 3,  // "再联系"
    kDoNotCall = 4,     // "黑名单": never call again
    kBusy = 5,
    kWrongNumber = 6,  // wrong or empty number
    kInterested = 7,
    kNotInterested = 8,
    kCallBack = 9,  // call back at an agreed time (a note with a reminder holds the time)
    kDone = 10,     // done, closed
};

// What happens to a row after an outcome.
enum class AfterOutcome {
    kDueNow,      // not called yet
    kRetryLater,  // tried again after the retry delay, up to the attempts allowed
    kAgainLater,  // reached and to be called again (after the delay, or at the callback time)
    kClosed,      // never offered again
};

struct OutcomeInfo {
    int code;
    const char16_t* text;  // the status text shown
    uint32_t colour;       // 0xRRGGBB
    bool reached;          // someone answered
    AfterOutcome after;
};

// The outcome panel's choices in the order it shows them (and keys 1 to 8 choose them).
std::span<const int> PanelOutcomes();
// The row of `code`; codes the table does not know read as closed outcomes with no text.
OutcomeInfo InfoOf(int code);

}  // namespace tvk
