#pragma once
// Writing an SMS in the new-message and conversation dialogs: who the recipients are and which
// refusal a send meets first. The sending itself is the hub's SendSms, shared with the local API
// and the management link.
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace tvk {

struct SmsRecipient {
    std::u16string name;
    std::u16string number;
    bool operator==(const SmsRecipient&) const = default;
};

// The number typed into "EditInput" (no name) comes first when there is one, then every tile in
// order: "10086" + [张三 13800138000] -> ("", 10086), (张三, 13800138000).
std::vector<SmsRecipient> ComposeRecipients(const std::u16string& typed,
                                            const std::vector<SmsRecipient>& tiles);

// The people of an SMS list, for the picker "最近联系人": one per number, in the list's order
// (newest first), with the name and head picture of their newest message.
std::vector<CTvkDataContact> Correspondents(const std::vector<CTvkDataSMS>& messages);

// True for a text of nothing but blanks, tabs and line breaks (and for "").
bool IsBlankText(std::u16string_view text);

// The first refusal a send from the new-message dialog meets, or "" when it may go: no recipient,
// then no text, then no box with the phone app linked.
std::u16string NewSmsRefusal(size_t recipients, std::u16string_view text, bool anyAppLink);

// The same for the conversation dialog (one recipient, always there). Its link message says
// "拨号器" where the new-message dialog's says "拨号": both wordings are the program's own.
std::u16string ConversationSmsRefusal(std::u16string_view text, bool anyAppLink);

}  // namespace tvk
