#include "name_index/name_index.h"

namespace tvk {

namespace {

constexpr char16_t kCaseOffset = u'a' - u'A';

}  // namespace

char PinyinInitial(char16_t c) noexcept {
    const unsigned offset = static_cast<unsigned>(c) - kPinyinFirst;
    return offset < kPinyinTableSize ? detail::kPinyinInitials[offset] : '\0';
}

std::u16string NameIndex(std::u16string_view name) {
    // Copy the name, then rewrite in place the units that map to something
    // else.  The result is the only allocation (none for short names, which
    // fit the string's inline buffer).
    std::u16string index(name);
    const char* const table = detail::kPinyinInitials;
    for (char16_t& c : index) {
        const unsigned cjk = static_cast<unsigned>(c) - kPinyinFirst;
        if (cjk < kPinyinTableSize) {
            c = static_cast<char16_t>(table[cjk] - kCaseOffset);
        } else if (static_cast<unsigned>(c) - u'a' < 26u) {
            c = static_cast<char16_t>(c - kCaseOffset);
        }
    }
    return index;
}

}  // namespace tvk
