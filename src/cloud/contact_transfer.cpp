/*
 * Converts the contact book between CloudContact values and the service's forms: the escaping of
 * the six texts both ways, the upload's JSON text, and the contacts taken from a restore reply.
 */
#include "cloud/contact_transfer.h"

#include <json/value.h>

#include "common/json_text.h"
#include "common/text.h"

namespace tvk {

std::u16string EscapeContactText(std::u16string_view text) {
    // Both markers start with '<' and hold neither '+' nor '&', so neither pass touches the
    // other's output.
    return ReplaceAll(ReplaceAll(text, u"+", u"<*_*>"), u"&", u"<*0*>");
}

std::u16string UnescapeContactText(std::u16string_view text) {
    return ReplaceAll(ReplaceAll(text, u"<*_*>", u"+"), u"<*0*>", u"&");
}

std::string ContactsJson(const std::vector<CloudContact>& contacts, std::string_view userId) {
    Json::Value array(Json::arrayValue);
    auto add = [&](const CloudContact& c) {
        Json::Value o(Json::objectValue);
        o["user_id"] = std::string(userId);
        o["name"] = U8(EscapeContactText(c.name));
        o["phone"] = U8(EscapeContactText(c.phone));
        o["email"] = U8(EscapeContactText(c.email));
        o["company"] = U8(EscapeContactText(c.company));
        o["address"] = U8(EscapeContactText(c.address));
        o["remark"] = U8(EscapeContactText(c.remark));
        array.append(std::move(o));
    };
    for (const auto& c : contacts)
        add(c);
    if (contacts.empty()) {
        Json::Value o(Json::objectValue);
        for (const char* name : {"user_id", "name", "phone", "email", "company", "address", "remark"})
            o[name] = "";
        array.append(std::move(o));
    }
    std::string text = StyledJson(array);
    std::erase(text, '\n');
    return text;
}

std::vector<CloudContact> TakeRestoredContacts(CloudEnvelope& reply) {
    // The contacts leave the envelope even when the code is not 1, so a failed restore frees them
    // at once.
    std::vector<CloudContact> contacts = std::move(reply.contacts);
    reply.contacts = {};
    if (reply.code != 1)
        return {};
    return contacts;
}

}  // namespace tvk
