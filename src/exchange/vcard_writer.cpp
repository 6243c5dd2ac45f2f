/*
 * Writes contacts as vCard 3.0. Each contact becomes one card, with text escaped by Escape and
 * every content line passed through AppendFolded with CRLF endings.
 */
#include "exchange/vcard_writer.h"

#include "common/base64.h"
#include "common/text.h"

namespace tvk {
namespace {

// Counts UTF-8 bytes per physical line, CRLF not included.
constexpr size_t kFoldAt = 75;

std::string Escape(const std::u16string& text) {
    std::string out;
    // Escaping byte by byte works because these ASCII bytes never occur inside a multi-byte UTF-8
    // sequence. CR is dropped and LF is written as \n.
    for (char c : U8(text)) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ';':
                out += "\\;";
                break;
            case ',':
                out += "\\,";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Folds a content line: each continuation starts with a blank; a UTF-8 sequence stays whole.
void AppendFolded(std::string& out, const std::string& line) {
    size_t start = 0;
    size_t limit = kFoldAt;
    while (line.size() - start > limit) {
        size_t cut = start + limit;
        // Steps back over continuation bytes (10xxxxxx) so a cut lands on a lead byte. A 200-byte
        // ASCII line splits into 75, 74 and 51 bytes, each continuation led by its blank.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line, start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = kFoldAt - 1;  // the blank counts
    }
    out.append(line, start, std::string::npos);
    out += "\r\n";
}

}  // namespace

std::string WriteVCards(const std::vector<ExchangeContact>& contacts) {
    std::string out;
    for (const ExchangeContact& c : contacts) {
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        // The whole name as the family name: a Chinese name has no reliable split, and readers
        // that build the name from N then show it unchanged.
        AppendFolded(out, "N:" + Escape(c.name) + ";;;;");
        AppendFolded(out, "FN:" + Escape(c.name));
        // Only an 11-character value starting with 1 is typed CELL; one with blanks or a +86
        // prefix is VOICE.
        for (const std::u16string& phone : c.phones)
            AppendFolded(
                out,
                "TEL;TYPE=" + std::string(StartsWith(phone, u"1") && phone.size() == 11 ? "CELL" : "VOICE") +
                    ":" + Escape(phone));
        if (!c.email.empty())
            AppendFolded(out, "EMAIL;TYPE=INTERNET:" + Escape(c.email));
        if (!c.company.empty())
            AppendFolded(out, "ORG:" + Escape(c.company));
        // The whole address becomes the street, the third of seven components; escaping keeps its
        // own semicolons from splitting it.
        if (!c.address.empty())
            AppendFolded(out, "ADR;TYPE=HOME:;;" + Escape(c.address) + ";;;;");
        if (!c.note.empty())
            AppendFolded(out, "NOTE:" + Escape(c.note));
        if (!c.photo.empty()) {
            AppendFolded(out, "PHOTO;ENCODING=b" +
                                  (c.photoType.empty() ? std::string() : ";TYPE=" + c.photoType) + ":" +
                                  Base64Encode(c.photo));
        }
        out += "END:VCARD\r\n";
    }
    return out;
}

}  // namespace tvk
