/*
 * Accepts a number only when each character is a dial character; an empty number passes.
 */
#include "localapi/dial_number.h"

namespace tvk {

bool IsDialString(std::u16string_view number) {
    for (const char16_t c : number) {
        const bool dial =
            (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+' || c == u'-' || c == u' ';
        if (!dial)
            return false;
    }
    return true;
}

}  // namespace tvk
