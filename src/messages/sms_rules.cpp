/*
 * Pure helpers behind the SMS dialogs: building the recipient list, turning a message list into
 * distinct correspondents, and choosing the refusal a send meets first. Both refusal checks share
 * IsBlankText, and an empty result means the send may go.
 */
#include "messages/sms_rules.h"

#include <set>

namespace tvk {

std::vector<SmsRecipient> ComposeRecipients(const std::u16string& typed,
                                            const std::vector<SmsRecipient>& tiles) {
    std::vector<SmsRecipient> out;
    // The extra slot is for the typed number.
    out.reserve(tiles.size() + 1);
    if (!typed.empty())
        out.push_back({u"", typed});
    out.insert(out.end(), tiles.begin(), tiles.end());
    return out;
}

std::vector<CTvkDataContact> Correspondents(const std::vector<CTvkDataSMS>& messages) {
    std::vector<CTvkDataContact> people;
    std::set<std::u16string> seen;
    for (const CTvkDataSMS& m : messages) {
        // A repeated number fails seen.insert, so only the first message per number counts;
        // messages without a number are skipped.
        if (m.phone.empty() || !seen.insert(m.phone).second)
            continue;
        CTvkDataContact c;
        c.name = m.name;
        c.phone = m.phone;
        c.head = m.head;
        c.guisudi = m.guisudi;
        people.push_back(std::move(c));
    }
    return people;
}

bool IsBlankText(std::u16string_view text) {
    for (char16_t c : text) {
        // U+3000 is the ideographic space a Chinese input method types.
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\u3000')
            return false;
    }
    return true;
}

std::u16string NewSmsRefusal(size_t recipients, std::u16string_view text, bool anyAppLink) {
    // The checks run in this order, so with no recipients and a blank text only the recipient
    // message is returned.
    if (recipients == 0)
        return u"联系人不能为空";
    if (IsBlankText(text))
        return u"发送内容不能为空";
    if (!anyAppLink)
        return u"请先连接设备并开启手机版Tovrilka拨号，再发送短信";
    return {};
}

std::u16string ConversationSmsRefusal(std::u16string_view text, bool anyAppLink) {
    // An empty message would be stored and sent as an empty SMS: refused as in the new-message
    // dialog.
    if (IsBlankText(text))
        return u"发送内容不能为空";
    if (!anyAppLink)
        return u"请先连接设备并开启手机版Tovrilka拨号器，再发送短信";
    return {};
}

}  // namespace tvk
