#pragma once
// The contact book as the cloud service exchanges it.
//
// Upload: a JSON array of objects {"user_id", "name", "phone", "email", "company", "address",
// "remark"}, all strings, laid out by the styled writer with every "\n" removed (the indentation
// blanks stay), sent as the raw value of "contacts_json". An empty book uploads one object whose
// seven members are all "". Download: the "data" array of objects with an integer "id" and the
// six texts, read by the envelope itself (envelope.h) straight into CloudContact values.
//
// The six contact texts travel escaped so they cannot break the form body, which is not
// percent-encoded: "+" becomes "<*_*>" and then "&" becomes "<*0*>" ("A&B+C" -> "A<*0*>B<*_*>C"),
// and the other way round on download.
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_contact.h"
#include "cloud/envelope.h"

namespace tvk {

std::u16string EscapeContactText(std::u16string_view text);
std::u16string UnescapeContactText(std::u16string_view text);

// The value of "contacts_json" for `contacts` (texts escaped here).
std::string ContactsJson(const std::vector<CloudContact>& contacts, std::string_view userId);

// The decode of a restore's reply, on the worker: when the service answered with code 1, the
// contacts the envelope read from "data", which it no longer holds; nothing otherwise.
std::vector<CloudContact> TakeRestoredContacts(CloudEnvelope& reply);

}  // namespace tvk
