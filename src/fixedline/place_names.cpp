/*
 * Turns the geocoder's full place names into short ones. ShortPlaceName takes the first province
 * in kProvinces that starts the name and drops one province suffix. It splits the rest at "、" with
 * SplitCities and shortens each city with ShortCity. A name that starts with no listed province is
 * returned unchanged.
 */
#include "fixedline/place_names.h"

#include <array>
#include <vector>

namespace tvk {
namespace {

// Longest first where one starts another (none do today, but 黑龙江 must never lose to a 黑).
constexpr std::array<std::u16string_view, 34> kProvinces = {
    u"黑龙江", u"内蒙古", u"北京", u"天津", u"上海", u"重庆", u"河北", u"山西", u"辽宁",
    u"吉林",   u"江苏",   u"浙江", u"安徽", u"福建", u"江西", u"山东", u"河南", u"湖北",
    u"湖南",   u"广东",   u"海南", u"四川", u"贵州", u"云南", u"陕西", u"甘肃", u"青海",
    u"台湾",   u"广西",   u"西藏", u"宁夏", u"新疆", u"香港", u"澳门"};

// What follows a province's short name in its full name.
constexpr std::array<std::u16string_view, 7> kProvinceSuffixes = {
    u"维吾尔自治区", u"壮族自治区", u"回族自治区", u"自治区", u"特别行政区", u"省", u"市"};

// At most one of these is taken off a city, and only when something is left before it, so a bare
// "市" stays as it is.
constexpr std::array<std::u16string_view, 4> kCitySuffixes = {u"市", u"地区", u"盟", u"林区"};

// The peoples an autonomous prefecture is named for, dropped with 自治州 ("凉山彝族自治州" is
// called 凉山), the way people and the mobile-location data name them.
constexpr std::array<std::u16string_view, 19> kPeoples = {
    u"彝族",   u"藏族",   u"羌族", u"土家族", u"苗族", u"侗族",   u"布依族", u"哈尼族", u"白族",    u"傣族",
    u"景颇族", u"傈僳族", u"壮族", u"朝鲜族", u"回族", u"蒙古族", u"蒙古",   u"哈萨克", u"柯尔克孜"};

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::u16string ShortCity(std::u16string_view city) {
    // For "伊犁哈萨克自治州", 自治州 (three characters) goes first, giving "伊犁哈萨克". The loop then drops
    // people names until none ends the rest: 哈萨克 leaves "伊犁", and the next pass finds nothing.
    if (EndsWith(city, u"自治州")) {
        city.remove_suffix(3);
        for (bool dropped = true; dropped;) {
            dropped = false;
            for (std::u16string_view people : kPeoples) {
                // A people name is removed only while the city is longer than it, so the name
                // never shrinks to nothing.
                if (city.size() > people.size() && EndsWith(city, people)) {
                    city.remove_suffix(people.size());
                    dropped = true;
                }
            }
        }
        return std::u16string(city);
    }
    // Only the first matching suffix goes: "长沙市" becomes "长沙".
    for (std::u16string_view suffix : kCitySuffixes) {
        if (city.size() > suffix.size() && EndsWith(city, suffix)) {
            city.remove_suffix(suffix.size());
            break;
        }
    }
    return std::u16string(city);
}

// The parts are views into `text`, which must outlive them. An empty part at the start or between
// two "、" is skipped, and a trailing "、" adds nothing.
std::vector<std::u16string_view> SplitCities(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    while (!text.empty()) {
        const size_t cut = text.find(u'、');
        if (cut != 0)
            parts.push_back(text.substr(0, cut));
        if (cut == std::u16string_view::npos)
            break;
        text.remove_prefix(cut + 1);
    }
    return parts;
}

}  // namespace

std::u16string ShortPlaceName(std::u16string_view name) {
    for (std::u16string_view province : kProvinces) {
        if (name.substr(0, province.size()) != province)
            continue;
        std::u16string_view rest = name.substr(province.size());
        // The first suffix that starts the rest is taken, so the longer autonomous-region suffixes
        // must come before 自治区. "新疆维吾尔自治区伊犁..." loses all of 维吾尔自治区.
        for (std::u16string_view suffix : kProvinceSuffixes) {
            if (rest.substr(0, suffix.size()) == suffix) {
                rest.remove_prefix(suffix.size());
                break;
            }
        }
        std::u16string shortName(province);
        bool first = true;
        for (std::u16string_view city : SplitCities(rest)) {
            std::u16string c = ShortCity(city);
            // "北京市北京市": the province 北京 and its 市 go, and the city "北京市" shortens to 北京, which
            // equals the province. Only the first city is compared this way, and a skipped one
            // leaves `first` true.
            if (first && c == province)
                continue;  // "北京市北京市" would read twice
            if (!first)
                shortName += u'、';
            shortName += c;
            first = false;
        }
        return shortName;
    }
    return std::u16string(name);
}

}  // namespace tvk
