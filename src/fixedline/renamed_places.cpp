/*
 * Keeps two tables: byAreaCode_ maps an area code to a whole place, and names_ holds ordered text
 * replacements seeded by the constructor from kBuiltIn. AddFromText parses the user's file line by
 * line into one table or the other. Apply then looks up the area code first; otherwise it runs
 * each replacement over the short name and removes repeated cities.
 */
#include "fixedline/renamed_places.h"

#include <algorithm>

#include "common/text.h"

namespace tvk {
namespace {

// Kept in step with the names the mobile-location table is generated with, so a city reads the
// same for a mobile and a fixed-line number.
constexpr std::pair<std::u16string_view, std::u16string_view> kBuiltIn[] = {
    {u"襄樊", u"襄阳"},        // renamed 2010
    {u"株州", u"株洲"},        // misspelt in the geocoder's data
    {u"海拉尔", u"呼伦贝尔"},  // the seats of prefectures, named for the prefecture
    {u"临河", u"巴彦淖尔"},   {u"集宁", u"乌兰察布"}, {u"吉首", u"湘西"}, {u"都匀", u"黔南"},
};

// '\r' counts as blank, so a file with CRLF line ends reads the same as one with LF.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool AllDigits(std::u16string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A code's cities once renamed may name one city twice ("湖北襄阳、襄樊" is "湖北襄阳、襄阳").
std::u16string WithoutRepeats(std::u16string_view place) {
    std::vector<std::u16string_view> kept;
    std::u16string out;
    while (!place.empty()) {
        const size_t cut = place.find(u'、');
        const std::u16string_view part = place.substr(0, cut);
        // A part repeats when it equals a kept part or ends one. With "湖北襄阳" kept, a later "襄阳" is
        // the same city and is dropped; empty parts from "、、" are dropped too.
        const bool repeat = std::any_of(kept.begin(), kept.end(), [&](std::u16string_view k) {
            return k == part || (k.size() > part.size() && k.substr(k.size() - part.size()) == part);
        });
        if (!repeat && !part.empty()) {
            if (!out.empty())
                out += u'、';
            out += part;
            kept.push_back(part);
        }
        if (cut == std::u16string_view::npos)
            break;
        place.remove_prefix(cut + 1);
    }
    return out;
}

}  // namespace

RenamedPlaces::RenamedPlaces() {
    for (const auto& [from, to] : kBuiltIn)
        names_.emplace_back(from, to);
}

std::vector<std::string> RenamedPlaces::AddFromText(std::string_view text) {
    std::vector<std::string> problems;
    // A UTF-8 byte-order mark at the start is skipped so it does not become part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a '\n' is still read, since the whole remaining text is taken.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A "#" anywhere ends the line's content, inside a value as well.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // The key runs to the first blank; the value is the rest after the blanks, inner blanks
        // kept. "0728 湖北仙桃、天门" gives the key "0728" and the value "湖北仙桃、天门".
        size_t gap = 0;
        while (gap < line.size() && !IsBlank(line[gap]))
            ++gap;
        std::string_view value = line.substr(gap);
        while (!value.empty() && IsBlank(value.front()))
            value.remove_prefix(1);
        const auto key = Utf8ToUtf16(line.substr(0, gap));
        const auto shown = Utf8ToUtf16(value);
        if (!key || !shown) {
            problems.push_back("line " + std::to_string(lineNo) + ": not UTF-8 text");
            continue;
        }
        if (shown->empty()) {
            problems.push_back("line " + std::to_string(lineNo) + ": \"" + std::string(line) +
                               "\" names no place to show");
            continue;
        }
        if (AllDigits(*key)) {
            std::u16string code = *key;
            // Only one trunk 0 is removed, so "0728" and "728" both land under "728", and a later
            // line for the same code replaces the earlier one.
            if (code[0] == u'0')
                code.erase(0, 1);
            byAreaCode_[code] = *shown;
        } else {
            // A name key replaces any earlier entry with the same key, built-in ones included. It
            // moves to the end, so it is applied after all the others.
            names_.erase(
                std::remove_if(names_.begin(), names_.end(), [&](const auto& e) { return e.first == *key; }),
                names_.end());
            names_.emplace_back(*key, *shown);
        }
    }
    return problems;
}

std::u16string RenamedPlaces::Apply(std::u16string_view areaCode, std::u16string_view shortName) const {
    // An area-code entry wins outright: the given short name is ignored, and no replacement or
    // repeat removal touches the stored place.
    if (const auto it = byAreaCode_.find(std::u16string(areaCode)); it != byAreaCode_.end())
        return it->second;
    std::u16string place(shortName);
    // Replacements run in order, each on the previous result, so a later entry can match text an
    // earlier one produced.
    for (const auto& [from, to] : names_)
        place = ReplaceAll(place, from, to);
    return WithoutRepeats(place);
}

}  // namespace tvk
