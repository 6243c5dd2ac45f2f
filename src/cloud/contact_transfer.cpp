#include "cloud/contact_transfer.h"

#include "common/json_text.h"
#include "common/text.h"

namespace tvk {
namespace {

std::u16string Text(const Json::Value& object, const char* name) {
    const Json::Value& v = object[name];
    return v.isString() ? UnescapeContactText(Utf8ToUtf16Lossy(v.asString())) : std::u16string();
}

// The service's id; one that no 64-bit integer holds (or not a number) is no id. jsoncpp throws
// when asked for such a value as an integer, and a double beyond the range does not convert.
int64_t Id(const Json::Value& v) {
    if (v.isInt64())
        return v.asInt64();
    if (v.isDouble()) {
        const double d = v.asDouble();
        if (d > -9.2e18 && d < 9.2e18)  // false for NaN too
            return static_cast<int64_t>(d);
    }
    return 0;
}

}  // namespace

std::u16string EscapeContactText(std::u16string_view text) {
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

std::vector<CloudContact> ReadCloudContacts(const Json::Value& data) {
    std::vector<CloudContact> out;
    if (!data.isArray())
        return out;
    out.reserve(data.size());
    for (const Json::Value& item : data) {
        CloudContact c;
        if (item.isObject()) {
            c.id = Id(item["id"]);
            c.name = Text(item, "name");
            c.phone = Text(item, "phone");
            c.email = Text(item, "email");
            c.company = Text(item, "company");
            c.address = Text(item, "address");
            c.remark = Text(item, "remark");
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<CloudContact> TakeRestoredContacts(CloudEnvelope& reply) {
    if (reply.code != 1)
        return {};
    std::vector<CloudContact> contacts = ReadCloudContacts(reply.data);
    reply.data = Json::Value();
    return contacts;
}

}  // namespace tvk
