// Every reply of the cloud service is read through the envelope, as the answer to each kind of
// request (a restore reads its contacts straight from "data"). Whatever the bytes: no crash, the
// kind's limits hold, and every contact that comes back survives the upload's escaping unchanged
// (escaping and unescaping are inverse for texts without markers).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/contact_transfer.h"
#include "cloud/envelope.h"
#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (tvk::CloudFlow flow :
         {tvk::CloudFlow::kLogin, tvk::CloudFlow::kVersionCheck, tvk::CloudFlow::kRestore}) {
        tvk::EnvelopeRead read = tvk::ReadEnvelope(bytes, flow);
        if (!read.envelope)
            continue;
        if (read.envelope->contacts.size() > tvk::LimitsOf(flow).maxValues)
            std::abort();
        const std::vector<tvk::CloudContact> contacts = tvk::TakeRestoredContacts(*read.envelope);
        for (const tvk::CloudContact& c : contacts) {
            for (const std::u16string* text : {&c.name, &c.phone, &c.remark}) {
                const bool marked = text->find(u"<*_*>") != std::u16string::npos ||
                                    text->find(u"<*0*>") != std::u16string::npos;
                if (!marked && tvk::UnescapeContactText(tvk::EscapeContactText(*text)) != *text)
                    std::abort();
            }
        }
        (void)tvk::ContactsJson(contacts, "1");
    }
    return 0;
}
