/*
 * Joins name parts in the Chinese or the Western order, chosen by whether the family or given part
 * contains CJK characters.
 */
#include "exchange/person_name.h"

#include <algorithm>
#include <string_view>

namespace tvk {
namespace {

bool HasCjk(std::u16string_view s) {
    // Any code unit in U+2E80 to U+9FFF counts as CJK.
    return std::any_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x2E80 && c <= 0x9FFF; });
}

}  // namespace

std::u16string JoinName(const std::u16string& family, const std::u16string& middle,
                        const std::u16string& given) {
    if (HasCjk(family) || HasCjk(given))
        return family + middle + given;
    std::u16string name;
    for (const std::u16string* part : {&given, &middle, &family}) {
        if (part->empty())
            continue;
        if (!name.empty())
            name += u' ';
        name += *part;
    }
    return name;
}

}  // namespace tvk
