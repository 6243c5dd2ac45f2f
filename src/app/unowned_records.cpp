/*
 * Offers the records made without an account to an account that just logged in, once per computer,
 * through a confirmation dialog. The records are handed over only if the same session is still
 * logged in when the user agrees.
 */
#include "app/unowned_records.h"

#include <utility>

#include "app/account_session.h"
#include "app/ui_shell.h"
#include "common/file_config.h"
#include "common/log.h"
#include "common/text.h"
#include "data/account_records.h"

namespace tvk {
namespace {

constexpr const char16_t* kSection = u"account";
constexpr const char16_t* kOffered = u"unowned_records_offered";

}  // namespace

void UnownedRecords::OfferTo(const std::u16string& acount, std::function<void()> onGiven) {
    if (ini_.GetValue(kSection, kOffered) == u"1" || !AccountRecords(db_).AnyUnowned())
        return;
    // Asked once on this computer, whatever the answer.
    ini_.SetValue(kSection, kOffered, u"1");
    const uint64_t generation = session_.Generation();
    shell_.AskConfirmation(
        u"未登录时的记录",
        u"未登录时添加的联系人、通话记录、短信和笔记，是否归入账号 " + acount +
            u"？归入后它们随该账号显示、备份和清空；否则只在未登录时显示。",
        [this, acount, generation, onGiven = std::move(onGiven)] {
            // A changed generation means a log-out or another log-in happened while the dialog was
            // open, so nothing is given.
            if (session_.Generation() != generation) {
                spdlog::info("The records of nobody stay nobody's: {} is no longer logged in", U8(acount));
                return;
            }
            if (AccountRecords(db_).GiveUnownedTo(acount)) {
                spdlog::info("The records made without an account now belong to {}", U8(acount));
                onGiven();
            } else {
                shell_.ShowNotice(u"未登录时的记录未能归入账号");
            }
        });
}

}  // namespace tvk
