/*
 * Parses vCard bytes into contacts in stages. PhysicalLines splits the bytes at line feeds,
 * LogicalLines unfolds continuations and joins quoted-printable soft breaks, ParseLine splits each
 * line into name, parameters and raw value, and Apply decodes the value into the current card.
 * ReadVCards drives these stages, opening and closing cards at BEGIN and END by nesting depth. A
 * name built from N is held until END and used only when no FN set one.
 */
#include "exchange/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/base64.h"
#include "common/text.h"
#include "exchange/person_name.h"
#include "exchange/text_decoding.h"

namespace tvk {
namespace {

std::string Upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
    return u;
}

bool IEquals(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

struct Property {
    std::string name;                                         // upper case, without its group
    std::vector<std::pair<std::string, std::string>> params;  // upper-case names; bare ones as TYPE
    std::string value;                                        // raw bytes, unfolded

    // Returns the first parameter with that name, or "" when there is none, so an absent parameter
    // and an empty one look alike.
    std::string Param(std::string_view key) const {
        for (const auto& [k, v] : params) {
            if (k == key)
                return v;
        }
        return "";
    }
    bool HasType(std::string_view type) const {
        for (const auto& [k, v] : params) {
            if (k == "TYPE" && Upper(v).find(Upper(type)) != std::string::npos)
                return true;
        }
        return false;
    }
    bool QuotedPrintable() const { return IEquals(Param("ENCODING"), "QUOTED-PRINTABLE"); }
};

// Returns views into `bytes`, which must outlive them. A CR is dropped only at the end of a line,
// and a final line feed adds no empty line.
std::vector<std::string_view> PhysicalLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

bool IsQuotedPrintableLine(std::string_view line) {
    // Looks for QUOTED-PRINTABLE anywhere before the first colon, so both
    // ENCODING=QUOTED-PRINTABLE and the bare 2.1 form count.
    const size_t colon = line.find(':');
    return colon != std::string_view::npos &&
           Upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Folded lines (a leading blank or tab) and quoted-printable soft breaks (a closing "=") joined.
std::vector<std::string> LogicalLines(std::string_view bytes) {
    std::vector<std::string> lines;
    bool softBreak = false;  // the last line ended in a quoted-printable "="
    for (std::string_view line : PhysicalLines(bytes)) {
        // The soft break is tested first. The closing "=" is removed and the next physical line is
        // appended as it stands, leading blank included: "NOTE;ENCODING=QUOTED-PRINTABLE:ab="
        // followed by "cd" gives "...:abcd".
        if (softBreak && !lines.empty()) {
            lines.back().pop_back();
            lines.back().append(line);
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().append(line.substr(1));
        } else {
            if (line.empty())
                continue;
            lines.emplace_back(line);
        }
        // Requiring a quoted-printable declaration keeps a base64 value that ends in "=" padding
        // from swallowing the next line.
        softBreak = !lines.empty() && !lines.back().empty() && lines.back().back() == '=' &&
                    IsQuotedPrintableLine(lines.back());
    }
    return lines;
}

std::optional<Property> ParseLine(std::string_view line) {
    size_t colon = std::string_view::npos;
    bool quoted = false;
    // The first colon outside double quotes ends the head, so a quoted parameter value may hold
    // colons and the value keeps all of its own.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos)
        return std::nullopt;
    Property p;
    p.value = std::string(line.substr(colon + 1));
    std::string_view head = line.substr(0, colon);
    std::vector<std::string_view> parts;
    quoted = false;
    size_t start = 0;
    // Runs one past the end so the last part is pushed too; parts therefore always has at least
    // one element.
    for (size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string_view name = parts[0];
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);  // "item1.TEL"
    p.name = Upper(name);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string_view param = parts[i];
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos) {
            // vCard 2.1's bare parameters: "CELL", "QUOTED-PRINTABLE", "BASE64", "UTF-8".
            const std::string bare = Upper(param);
            // Only these three bare words become ENCODING; every other bare word, CELL or UTF-8
            // alike, is stored as a TYPE value.
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT")
                p.params.emplace_back("ENCODING", bare);
            else
                p.params.emplace_back("TYPE", bare);
            continue;
        }
        // All quote characters are stripped from the value and the parameter name is upper-cased.
        // The value keeps its case, and a comma list such as CELL,VOICE stays one string.
        std::string v(param.substr(eq + 1));
        v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
        p.params.emplace_back(Upper(param.substr(0, eq)), v);
    }
    return p;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Decodes "=" plus two hex digits to their byte, so "=3D" gives "="; an "=" not followed
        // by two hex digits is kept as it is.
        if (text[i] == '=' && i + 2 < text.size()) {
            const int hi = HexDigitValue(text[i + 1]), lo = HexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a value: decoded from quoted-printable and its charset (UTF-8 when none is named
// and the bytes are UTF-8, else GBK).
std::u16string TextOf(const Property& p, std::string_view raw) {
    const std::string bytes = p.QuotedPrintable() ? DecodeQuotedPrintable(raw) : std::string(raw);
    std::string charset = p.Param("CHARSET");
    // With no CHARSET, valid UTF-8 wins. Otherwise GBK is tried through DecodeCharset, which ends
    // in lossy UTF-8 if GBK fails too.
    if (charset.empty()) {
        if (auto utf8 = Utf8ToUtf16(bytes))
            return std::move(*utf8);
        charset = "GBK";
    }
    return DecodeCharset(bytes, charset);
}

std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const char16_t next = text[++i];
            // \n and \N become a line feed; any other escaped character stands for itself, and a
            // lone trailing backslash is kept.
            out += next == u'n' || next == u'N' ? u'\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A structured value's components (N, ADR, ORG), split at unescaped ";" and unescaped.
std::vector<std::u16string> Components(std::u16string_view text) {
    std::vector<std::u16string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // Escape pairs are copied whole before unescaping, so "\;" stays inside its part:
        // "Lee\;Jr;Tom" splits into "Lee;Jr" and "Tom". Empty text gives one empty part.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            parts.back() += text[i];
            parts.back() += text[++i];
        } else if (text[i] == u';') {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    for (auto& part : parts)
        part = Unescape(part);
    return parts;
}

std::u16string Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return std::u16string(s);
}

// N's family and given names as people write them: 张 + 三 without a blank, Tom Lee with one.
std::u16string NameFromN(const std::vector<std::u16string>& n) {
    const std::u16string family = n.size() > 0 ? Trim(n[0]) : u"";
    const std::u16string given = n.size() > 1 ? Trim(n[1]) : u"";
    const std::u16string middle = n.size() > 2 ? Trim(n[2]) : u"";
    return JoinName(family, middle, given);
}

std::string PhotoType(const Property& p) {
    // The TYPE parameter is checked first, else MEDIATYPE. Matching is by substring, so
    // "image/jpeg" gives JPEG, and a JPG spelling is read as JPEG.
    std::string type = Upper(p.Param("TYPE"));
    if (type.empty())
        type = Upper(p.Param("MEDIATYPE"));
    for (const char* known : {"JPEG", "PNG", "GIF"}) {
        if (type.find(known) != std::string::npos)
            return known;
    }
    if (type.find("JPG") != std::string::npos)
        return "JPEG";
    return "";
}

void ReadPhoto(const Property& p, ExchangeContact& c, std::vector<std::string>& problems) {
    std::string_view value = p.value;
    std::string type = PhotoType(p);
    // ENCODING=b and a bare BASE64, which ParseLine stores as ENCODING, are the two forms accepted
    // outside a data: URI.
    const std::string encoding = Upper(p.Param("ENCODING"));
    // For a data: URI, a JPEG, PNG or GIF named before the first comma overrides the parameter's
    // type, and the text after that comma is decoded as base64.
    if (Upper(value.substr(0, 5)) == "DATA:") {
        // vCard 4.0: data:image/jpeg;base64,....
        const size_t comma = value.find(',');
        if (comma == std::string_view::npos)
            return;
        const std::string head = Upper(value.substr(0, comma));
        for (const char* known : {"JPEG", "PNG", "GIF"}) {
            if (head.find(known) != std::string::npos)
                type = known;
        }
        value.remove_prefix(comma + 1);
    } else if (encoding != "B" && encoding != "BASE64") {
        return;  // a link to a picture elsewhere: not fetched
    }
    if (auto bytes = Base64Decode(value)) {
        c.photo = std::move(*bytes);
        c.photoType = type;
    } else {
        // Only a failed base64 decode is reported, tagged with the card number from `source`.
        problems.push_back("card " + std::to_string(c.source) + ": its picture is not base64; left out");
    }
}

void Apply(const Property& p, ExchangeContact& c, std::u16string& nameFromN,
           std::vector<std::string>& problems) {
    // PHOTO is handled before TextOf because its value is binary and must not be decoded as text.
    if (p.name == "PHOTO") {
        ReadPhoto(p, c, problems);
        return;
    }
    const std::u16string text = TextOf(p, p.value);
    if (p.name == "FN") {
        // The first FN that is non-empty after trimming wins; N, by contrast, overwrites nameFromN
        // each time, so the last N counts.
        if (c.name.empty())
            c.name = Trim(Unescape(text));
    } else if (p.name == "N") {
        nameFromN = NameFromN(Components(text));
    } else if (p.name == "TEL") {
        std::u16string number = Trim(Unescape(text));
        // Only the "tel:" and "TEL:" prefixes are stripped, then everything from the first ";" on:
        // "tel:010-1234;ext=12" keeps "010-1234". Every non-empty TEL is kept, duplicates
        // included.
        if (number.size() >= 4 && (number.substr(0, 4) == u"tel:" || number.substr(0, 4) == u"TEL:"))
            number.erase(0, 4);
        if (const size_t ext = number.find(u';'); ext != std::u16string::npos)
            number.erase(ext);  // tel:...;ext=12
        if (!number.empty())
            c.phones.push_back(number);
    } else if (p.name == "EMAIL") {
        // EMAIL, ORG, ADR and NOTE each keep their first non-empty value.
        if (c.email.empty())
            c.email = Trim(Unescape(text));
    } else if (p.name == "ORG") {
        if (c.company.empty()) {
            std::u16string org;
            // Non-empty components are joined by one blank: "Acme;;Sales" gives "Acme Sales".
            for (const std::u16string& part : Components(text)) {
                if (part.empty())
                    continue;
                if (!org.empty())
                    org += u' ';
                org += part;
            }
            c.company = org;
        }
    } else if (p.name == "ADR") {
        if (c.address.empty()) {
            // PO box; extended; street; locality; region; code; country: shown as one line.
            std::u16string address;
            for (const std::u16string& part : Components(text)) {
                if (Trim(part).empty())
                    continue;
                if (!address.empty())
                    address += u' ';
                address += Trim(part);
            }
            c.address = address;
        }
    } else if (p.name == "NOTE") {
        // NOTE is unescaped but not trimmed, so its line breaks and blanks stay.
        if (c.note.empty())
            c.note = Unescape(text);
    }
}

}  // namespace

bool LooksLikeVCard(std::string_view bytes) {
    // Only the first 4096 bytes are searched, case ignored.
    return Upper(bytes.substr(0, 4096)).find("BEGIN:VCARD") != std::string::npos;
}

VCardRead ReadVCards(std::string_view bytes) {
    // A leading UTF-8 BOM is dropped; otherwise it would prefix the first line's name, and the
    // first BEGIN would not be recognised.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    VCardRead read;
    std::optional<ExchangeContact> card;
    std::u16string nameFromN;
    int depth = 0;  // cards inside a card (2.1's AGENT) are not people of the book
    for (const std::string& line : LogicalLines(bytes)) {
        const auto p = ParseLine(line);
        if (!p)
            continue;
        if (p->name == "BEGIN" && IEquals(p->value, "VCARD")) {
            // Only a BEGIN at depth 0 starts a person. `cards` counts those, so the first card's
            // `source` is 1.
            if (depth++ == 0) {
                card.emplace();
                card->source = ++read.cards;
                nameFromN.clear();
            }
            continue;
        }
        if (p->name == "END" && IEquals(p->value, "VCARD")) {
            // An END with no open card is ignored. On closing, the N name fills in only when FN
            // left the name empty.
            if (depth > 0 && --depth == 0 && card) {
                if (card->name.empty())
                    card->name = nameFromN;
                read.contacts.push_back(std::move(*card));
                card.reset();
            }
            continue;
        }
        // Properties outside any card, or inside a nested one, are ignored.
        if (depth == 1 && card)
            Apply(*p, *card, nameFromN, read.problems);
    }
    // A card still open at the end counts in `cards` but is not among `contacts`.
    if (card)
        read.problems.push_back("card " + std::to_string(card->source) + " has no END:VCARD; left out");
    return read;
}

}  // namespace tvk
