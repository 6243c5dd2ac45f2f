/*
 * Compares version texts by code unit with only ASCII letters folded to lower case; IsNewerVersion
 * adds its checks for empty texts.
 */
#include "cloud/version_compare.h"

#include <algorithm>

namespace tvk {
namespace {

char16_t Lower(char16_t c) {
    // Only A to Z are folded; other letters compare by code unit.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

int CompareVersionText(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = Lower(a[i]), y = Lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal prefix the shorter text sorts first, so "1.3" comes before "1.3.0".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool IsNewerVersion(std::u16string_view published, std::u16string_view downloadUrl,
                    std::u16string_view current) {
    // An empty published version or an empty download URL gives false whatever the versions are.
    return !published.empty() && !downloadUrl.empty() && CompareVersionText(published, current) > 0;
}

}  // namespace tvk
