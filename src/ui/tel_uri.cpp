/*
 * Recognises tel: and callto: links and reads the number out of them. The scheme is matched
 * without regard to case, the rest is cut at the first ";", "?" or "#", percent-decoded, converted
 * from UTF-8, stripped of ".", "(" and ")" and of a leading "+86", then read by ScanCopiedNumber.
 * Any step that fails makes the result nullopt.
 */
#include "ui/tel_uri.h"

#include "app/desktop_rules.h"
#include "common/text.h"

namespace tvk {
namespace {

// `scheme` must be given in lower case; only ASCII letters of `text` are folded, so "TEL:" matches
// "tel:".
bool HasScheme(std::string_view text, std::string_view scheme) {
    if (text.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A "%" needs two characters after it: for "12%4" the "%" sits at 2 of 4, so 2 + 2 >= 4
        // and decoding fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = HexDigitValue(text[i + 1]), lo = HexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The decoded byte may start a multi-byte sequence; whether the whole is valid UTF-8 is
        // checked by Utf8ToUtf16.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

}  // namespace

bool IsTelUri(std::string_view arg) {
    return HasScheme(arg, "tel:") || HasScheme(arg, "callto:");
}

std::optional<std::u16string> NumberOfTelUri(std::string_view uri) {
    std::string_view rest;
    if (HasScheme(uri, "tel:")) {
        rest = uri.substr(4);
    } else if (HasScheme(uri, "callto:")) {
        rest = uri.substr(7);
        if (rest.substr(0, 2) == "//")
            rest.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    // Parameters (";ext=", ";phone-context=") and queries are not part of the number.
    rest = rest.substr(0, rest.find_first_of(";?#"));
    const auto decoded = PercentDecode(rest);
    if (!decoded)
        return std::nullopt;
    auto text = Utf8ToUtf16(*decoded);
    if (!text)
        return std::nullopt;
    std::u16string number;
    for (char16_t c : *text) {
        if (c != u'.' && c != u'(' && c != u')')
            number.push_back(c);
    }
    // Following the example above, "+8613800138000" becomes "13800138000" before it is scanned.
    if (StartsWith(number, u"+86"))
        number.erase(0, 3);
    return ScanCopiedNumber(number);
}

}  // namespace tvk
