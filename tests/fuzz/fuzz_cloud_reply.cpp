// Every reply of the cloud service is read through the envelope and, for a restore, the contacts
// of its "data". Whatever the bytes: no crash, and every contact that comes back survives the
// upload's escaping unchanged (escaping and unescaping are inverse for texts without markers).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/contact_transfer.h"
#include "cloud/envelope.h"
#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto envelope = tvk::ParseEnvelope(bytes);
    if (!envelope)
        return 0;
    for (const tvk::CloudContact& c : tvk::ReadCloudContacts(envelope->data)) {
        for (const std::u16string* text : {&c.name, &c.phone, &c.remark}) {
            const bool marked =
                text->find(u"<*_*>") != std::u16string::npos || text->find(u"<*0*>") != std::u16string::npos;
            if (!marked && tvk::UnescapeContactText(tvk::EscapeContactText(*text)) != *text)
                std::abort();
        }
    }
    (void)tvk::ContactsJson(tvk::ReadCloudContacts(envelope->data), "1");
    return 0;
}
