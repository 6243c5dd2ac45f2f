#include "common/number_key.h"

namespace tvk {
namespace {

bool IsSeparator(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case u'\u3000':  // ideographic blank, typed by Chinese input methods
        case u'-':
        case u'.':
        case u'/':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'\uFF08':  // full-width brackets
        case u'\uFF09':
        case u'\uFF0D':  // full-width hyphen
            return true;
        default:
            return false;
    }
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Separators dropped, full-width digits and plus made ASCII.
std::u16string Compact(std::u16string_view number) {
    std::u16string out;
    out.reserve(number.size());
    for (char16_t c : number) {
        if (IsSeparator(c))
            continue;
        if (c >= u'\uFF10' && c <= u'\uFF19')
            c = char16_t(u'0' + (c - u'\uFF10'));
        if (c == u'\uFF0B')
            c = u'+';
        out.push_back(c);
    }
    return out;
}

bool AllDigits(std::u16string_view s) {
    for (char16_t c : s)
        if (!IsDigit(c))
            return false;
    return !s.empty();
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A home-country number in national form loses its trunk "0" ("010…" → "10…", "0138…" → "138…").
std::u16string WithoutTrunk(std::u16string_view national) {
    if (national.size() > 1 && national[0] == u'0' && national[1] != u'0')
        national.remove_prefix(1);
    return std::u16string(national);
}

}  // namespace

bool IsChineseMobileKey(std::u16string_view key) {
    return key.size() == 11 && key[0] == u'1' && key[1] >= u'3' && key[1] <= u'9' && AllDigits(key);
}

std::u16string NumberKey(std::u16string_view number, std::u16string_view homeCountryCode) {
    std::u16string s = Compact(number);
    if (StartsWith(s, u"00") && s.size() > 2 && s[2] != u'0')
        s.replace(0, 2, u"+");

    if (!s.empty() && s[0] == u'+') {
        const std::u16string_view rest = std::u16string_view(s).substr(1);
        if (!homeCountryCode.empty() && StartsWith(rest, homeCountryCode) &&
            rest.size() > homeCountryCode.size())
            return WithoutTrunk(rest.substr(homeCountryCode.size()));
        return s;
    }
    // A bare country code is only taken off where what follows is unmistakably a mobile number:
    // "8613800138000" is a Chinese mobile, "86123456" is a local number that starts with 86.
    if (homeCountryCode == u"86" && s.size() == 13 && StartsWith(s, u"86") &&
        IsChineseMobileKey(std::u16string_view(s).substr(2)))
        return s.substr(2);
    return WithoutTrunk(s);
}

bool SameNumber(std::u16string_view a, std::u16string_view b, std::u16string_view homeCountryCode) {
    const std::u16string ka = NumberKey(a, homeCountryCode);
    return !ka.empty() && ka == NumberKey(b, homeCountryCode);
}

bool IsDialableKey(std::u16string_view key) {
    if (!key.empty() && key[0] == u'+')
        key.remove_prefix(1);
    return key.size() >= 3 && key.size() <= 20 && AllDigits(key);
}

}  // namespace tvk
