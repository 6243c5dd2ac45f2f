#include "fixedline/fixed_line_places.h"

#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumber.pb.h>

#include <fstream>
#include <sstream>

#include "common/log.h"
#include "common/number_key.h"
#include "common/text.h"
#include "fixedline/place_names.h"

namespace tvk {
namespace {

// What carriers' IP-call services put before a long-distance number; people keep them in the
// numbers they write down and the box hears them back.
constexpr std::u16string_view kIpCallPrefixes[] = {u"17951", u"17911", u"17901",
                                                   u"17909", u"12593", u"96688"};

// How many times a number may carry a prefix before its trunk 0 (outside line, then IP prefix).
constexpr int kMaxPrefixes = 2;

// Digits (full-width ones as ASCII) and a leading "+"; everything else is a separator here.
std::u16string DigitsOf(std::u16string_view number) {
    std::u16string digits;
    for (char16_t c : number) {
        if (c >= u'０' && c <= u'９')
            c = static_cast<char16_t>(u'0' + (c - u'０'));
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if ((c == u'+' || c == u'＋') && digits.empty())
            digits += u'+';
    }
    return digits;
}

// A national significant number shaped like a fixed line: a two-digit area code (10, 2x) and
// eight digits, or a three-digit one and seven or eight.
size_t AreaCodeLength(std::u16string_view nsn) {
    if (nsn.empty() || nsn[0] < u'1' || nsn[0] > u'9')
        return 0;
    if (nsn[0] == u'2' || nsn.substr(0, 2) == u"10")
        return nsn.size() == 10 ? 2 : 0;
    if (nsn[0] == u'1')
        return 0;  // a mobile or service number
    return nsn.size() == 10 || nsn.size() == 11 ? 3 : 0;
}

}  // namespace

struct FixedLinePlaces::Geocoder {
    i18n::phonenumbers::PhoneNumberOfflineGeocoder geocoder;
    icu::Locale chinese{"zh"};
};

FixedLinePlaces::FixedLinePlaces() : geocoder_(std::make_unique<Geocoder>()) {}

FixedLinePlaces::~FixedLinePlaces() = default;

void FixedLinePlaces::LoadRenames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    for (const std::string& problem : renames_.AddFromText(text.str()))
        spdlog::warn("Renamed places {}: {}; that line is left out", path, problem);
}

std::u16string FixedLinePlaces::GeocoderName(const std::string& nsn) const {
    i18n::phonenumbers::PhoneNumber number;
    number.set_country_code(86);
    number.set_national_number(std::stoull(nsn));
    const std::string name = geocoder_->geocoder.GetDescriptionForValidNumber(number, geocoder_->chinese);
    // Without an area entry the geocoder names the country.
    if (name.empty() || name == "中国")
        return u"";
    return Utf8ToUtf16Lossy(name);
}

std::u16string FixedLinePlaces::PlaceOfAreaCode(std::u16string_view areaCode) const {
    if (areaCode.empty() || areaCode.size() > 3 || DigitsOf(areaCode) != areaCode || areaCode[0] == u'0')
        return u"";
    // Any subscriber number: the geocoder looks at the leading digits only.
    const std::u16string shortName = ShortPlaceName(GeocoderName(U8(areaCode) + "2345678"));
    return renames_.Apply(areaCode, shortName);
}

std::optional<FixedLinePlace> FixedLinePlaces::FindNational(std::u16string_view digits) const {
    std::u16string key = NumberKey(digits);
    size_t codeLength = AreaCodeLength(key);
    // "86" without "+" or "00" before a fixed number (the key keeps it: only before a mobile
    // number is a bare 86 sure to be the country).
    if (codeLength == 0 && key.size() > 2 && key.compare(0, 2, u"86") == 0) {
        key.erase(0, 2);
        codeLength = AreaCodeLength(key);
    }
    if (codeLength == 0)
        return std::nullopt;
    const std::u16string code = key.substr(0, codeLength);
    std::u16string place = renames_.Apply(code, ShortPlaceName(GeocoderName(U8(key))));
    if (place.empty())
        return std::nullopt;
    return FixedLinePlace{u"0" + code, std::move(place)};
}

std::optional<FixedLinePlace> FixedLinePlaces::Find(std::u16string_view number,
                                                    const std::vector<std::u16string>& dialPrefixes) const {
    const std::u16string digits = DigitsOf(number);
    if (auto found = FindNational(digits))
        return found;
    // Prefixes the dial rules put before the trunk 0 (an outside line, then an IP prefix); tried
    // only when the number alone is no fixed line, and a number is looked up only where a trunk 0
    // follows what was taken off.
    std::vector<std::u16string> prefixes;
    for (const std::u16string& p : dialPrefixes) {
        if (const std::u16string d = DigitsOf(p); !d.empty() && d[0] != u'+')
            prefixes.push_back(d);
    }
    prefixes.insert(prefixes.end(), std::begin(kIpCallPrefixes), std::end(kIpCallPrefixes));
    for (char16_t d = u'0'; d <= u'9'; ++d)
        prefixes.emplace_back(1, d);

    std::vector<std::u16string> forms{digits};
    for (int depth = 0; depth < kMaxPrefixes; ++depth) {
        std::vector<std::u16string> shorter;
        for (const std::u16string& form : forms) {
            for (const std::u16string& p : prefixes) {
                if (form.size() <= p.size() + 1 || form.compare(0, p.size(), p) != 0)
                    continue;
                std::u16string rest = form.substr(p.size());
                if (rest[0] == u'0') {
                    if (auto found = FindNational(rest))
                        return found;
                }
                shorter.push_back(std::move(rest));
            }
        }
        forms = std::move(shorter);
    }
    return std::nullopt;
}

}  // namespace tvk
