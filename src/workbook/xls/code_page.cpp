#include "workbook/xls/code_page.h"

#include <iconv.h>

#include "workbook/shared/utf8.h"

namespace tvk::biff {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Runs `bytes` through `cd` onto `out`. At a sequence the conversion cannot take, `onBad` says
// whether to go on past one byte (after adding what stands for it) or to give up (false).
template <typename OnBad>
bool Convert(iconv_t cd, std::string_view bytes, std::string& out, OnBad onBad) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<size_t>(o - buf));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            if (!onBad())
                return false;
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

// The iconv name of a Windows code page; Latin-1 (nullptr) for the one-byte texts of BIFF8.
const char* IconvName(uint16_t number) {
    switch (number) {
        case kUtf16CodePage:
            return nullptr;
        case 367:
            return "ASCII";
        case 936:
            return "GBK";
        case 950:
            return "CP950";
        case 1361:
            return "JOHAB";
        case 10000:
        case 32768:  // Excel 97's name for the Macintosh code page
            return "MACINTOSH";
        case 32769:  // Excel 97's name for code page 1252
            return "CP1252";
        default:
            return "";
    }
}

iconv_t Open(uint16_t number, bool toUtf8) {
    const char* name = IconvName(number);
    if (!name)
        return kNoIconv;
    const std::string cp = *name ? name : "CP" + std::to_string(number);
    iconv_t cd = toUtf8 ? iconv_open("UTF-8", cp.c_str()) : iconv_open(cp.c_str(), "UTF-8");
    if (cd == kNoIconv && number != kDefaultCodePage)
        cd = toUtf8 ? iconv_open("UTF-8", "CP1252") : iconv_open("CP1252", "UTF-8");
    return cd;
}

}  // namespace

CodePage::CodePage(uint16_t number)
    : number_(number), toUtf8_(Open(number, true)), fromUtf8_(Open(number, false)) {
    if (toUtf8_ == kNoIconv)
        toUtf8_ = nullptr;
    if (fromUtf8_ == kNoIconv)
        fromUtf8_ = nullptr;
}

CodePage::~CodePage() {
    if (toUtf8_)
        iconv_close(static_cast<iconv_t>(toUtf8_));
    if (fromUtf8_)
        iconv_close(static_cast<iconv_t>(fromUtf8_));
}

void CodePage::AppendUtf8(std::string& out, std::string_view bytes) const {
    if (!toUtf8_) {
        for (unsigned char c : bytes)
            utf8::Append(out, c);
        return;
    }
    Convert(static_cast<iconv_t>(toUtf8_), bytes, out, [&out] {
        // A byte the code page does not define, or a character cut off at the end.
        utf8::Append(out, 0xFFFD);
        return true;
    });
}

bool CodePage::FromUtf8(std::string_view text, std::string& out) const {
    out.clear();
    if (!fromUtf8_) {
        const auto units = utf8::ToUtf16(text);
        if (!units)
            return false;
        for (char16_t c : *units) {
            if (c > 0xFF)
                return false;
            out.push_back(static_cast<char>(c));
        }
        return true;
    }
    const auto cd = static_cast<iconv_t>(fromUtf8_);
    if (!Convert(cd, text, out, [] { return false; }))
        return false;
    char buf[1024];
    // A stateful code page ends in its initial state.
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    return true;
}

}  // namespace tvk::biff
