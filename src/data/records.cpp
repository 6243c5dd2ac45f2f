/*
 * Helpers over the stored records: the number form that contacts store and the icon file each call
 * type shows in the call-log list.
 */
#include "data/records.h"

#include "common/text.h"

namespace tvk {

std::u16string NormalisePhone(const std::u16string& number) {
    // The three removals run in this order. For example, u"+86 138-0000" becomes u"1380000".
    return ReplaceAll(ReplaceAll(ReplaceAll(number, u"+86", u""), u" ", u""), u"-", u"");
}

const char* CallTypeIcon(int type) {
    switch (type) {
        case kCallPhoneIn:
            return "call_type_mobile_in.png";
        case kCallPhoneOut:
            return "call_type_mobile_out.png";
        case kCallFixedIn:
            return "call_type_phone_in.png";
        case kCallFixedOut:
            return "call_type_phone_out.png";
        case kCallFixedMissed:
            return "call_type_phone_in_miss.png";
        default:
            return "";
    }
}

}  // namespace tvk
