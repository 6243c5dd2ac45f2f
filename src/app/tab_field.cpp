/*
 * Converts to UTF-8, turning each tab, carriage return and line feed byte into a blank.
 */
#include "app/tab_field.h"

#include "common/text.h"

namespace tvk {

std::string TabField(const std::u16string& text) {
    std::string out = U8(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

}  // namespace tvk
