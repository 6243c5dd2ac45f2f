/*
 * Converts text between UTF-8, UTF-16 and GBK, and holds small text helpers. Both UTF-8 decoders
 * share DecodeOne: the strict one fails the whole text at the first bad sequence, and the lossy
 * one puts U+FFFD there and moves on one byte. UTF-16 goes back through AppendUtf8. GBK goes
 * through iconv by way of UTF-8, one character at a time when encoding.
 */
#include "common/text.h"

#include <iconv.h>

#include <cerrno>

namespace tvk {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points from U+10000 up become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, whose top
// ten bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one sequence at s[i]; returns its length, or 0 when it is invalid.
size_t DecodeOne(std::string_view s, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // The lead byte fixes the length, the payload bits it carries and the smallest code point that
    // length may encode; a continuation byte or a byte from 0xF8 up is invalid as a lead.
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), surrogates
    // encoded in UTF-8, and anything past U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

Result<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const size_t n = DecodeOne(utf8, i, cp);
        if (n == 0)
            return Error{kInvalidUtf8};
        AppendCodePoint(out, cp);
        i += n;
    }
    return out;
}

std::u16string Utf8ToUtf16Lossy(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const size_t n = DecodeOne(utf8, i, cp);
        // Only one byte is skipped, so each leftover byte of a broken sequence is judged again: E2
        // 82 41 gives two U+FFFD and then "A".
        if (n == 0) {
            out.push_back(kReplacement);
            ++i;
        } else {
            AppendCodePoint(out, cp);
            i += n;
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+4E2D becomes E4 B8 AD: the top four bits, then two groups of six bits, each under its
        // marker.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3 / 2 + 1);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate joins the next unit only when that unit is a low surrogate: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

namespace {

// iconv with a fresh descriptor per call: conversions are rare (management link answers) and
// a descriptor must not be shared between threads.
Result<std::string> Iconv(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Error{std::string("iconv cannot convert ") + from + " to " + to};
    std::string out(in.size() * 2 + 16, '\0');
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    char* outp = out.data();
    size_t outleft = out.size();
    while (inleft > 0) {
        // A result other than -1 means iconv took the whole input, having moved inp and outp past
        // what it converted.
        if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1))
            break;
        // On E2BIG the output is full: the buffer doubles and outp is set again at the same
        // offset, because resizing may move the data.
        if (errno == E2BIG) {
            const size_t used = static_cast<size_t>(outp - out.data());
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outleft = out.size() - used;
        } else {
            iconv_close(cd);
            return Error{"invalid input for " + std::string(from)};
        }
    }
    iconv_close(cd);
    out.resize(static_cast<size_t>(outp - out.data()));
    return out;
}

}  // namespace

std::string Utf16ToGbk(std::u16string_view utf16) {
    // Characters outside GBK are replaced one by one so that one emoji does not lose the message.
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        // A high surrogate takes the unit after it along, so an emoji's pair is converted as one
        // character, or replaced by a single "?".
        size_t n = (utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF && i + 1 < utf16.size()) ? 2 : 1;
        const std::string u8 = Utf16ToUtf8(utf16.substr(i, n));
        auto r = Iconv("GBK", "UTF-8", u8);
        out += r.ok() ? *r : std::string("?");
        i += n - 1;
    }
    return out;
}

Result<std::u16string> GbkToUtf16(std::string_view gbk) {
    auto r = Iconv("UTF-8", "GBK", gbk);
    if (!r.ok())
        return Error{r.error()};
    return Utf8ToUtf16(*r);
}

namespace {

template <class Char>
std::basic_string<Char> ReplaceAllOf(std::basic_string_view<Char> text, std::basic_string_view<Char> from,
                                     std::basic_string_view<Char> to) {
    // An empty `from` would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty())
        return std::basic_string<Char>(text);
    std::basic_string<Char> out;
    size_t pos = 0;
    // Each search resumes after the previous match, so matches never overlap: "aaa" with "aa"
    // replaced by "b" gives "ba".
    for (size_t hit; (hit = text.find(from, pos)) != std::basic_string_view<Char>::npos;
         pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    return ReplaceAllOf(text, from, to);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    return ReplaceAllOf(text, from, to);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::u16string ToU16(int64_t value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

long long LeadingInteger(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Stops reading digits before v * 10 + 9 could pass INT64_MAX, so the value never wraps;
        // the later digits are dropped.
        if (v > (INT64_MAX - 9) / 10)
            break;
        v = v * 10 + (text[i] - u'0');
    }
    return negative ? -v : v;
}

}  // namespace tvk
