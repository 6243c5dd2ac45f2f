/*
 * Matches pugixml elements and attributes by local name, parses .xlsx parts while refusing any
 * part that has a document type declaration, and converts string text to and from the format's
 * "_xHHHH_" escapes. Parse and ParsePart fill a caller's xml_document and report through
 * WorkbookStatus; ParsePart takes its text from ZipArchive::Read. DecodeEscapes and Escape both
 * use EscapeAt, so they agree on what counts as an escape. Serialize writes a document back to a
 * UTF-8 string.
 */
#include "workbook/xlsx/xml_util.h"

#include <cstring>

#include "workbook/shared/utf8.h"
#include "workbook/xlsx/zip_archive.h"

namespace tvk::xml {

// Uses the last colon, so "a:b:c" gives "c"; a name without a colon is returned whole.
std::string_view LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

bool Is(const pugi::xml_node& node, std::string_view local) {
    // Only element nodes count, so text, comments and declarations never match.
    return node.type() == pugi::node_element && LocalName(node.name()) == local;
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (Is(c, local))
            return c;
    }
    return {};
}

pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view local, bool prefixed) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const bool hasPrefix = std::strchr(name, ':') != nullptr;
        // The prefix state and the local name must both match. With prefixed false, "r:id" is
        // skipped and only plain "id" answers. With prefixed true, any prefix is accepted, so
        // "x:id" answers as well as "r:id".
        if (hasPrefix == prefixed && LocalName(name) == local)
            return a;
    }
    return {};
}

WorkbookStatus Parse(pugi::xml_document& doc, std::string_view text, const std::string& partName,
                     pugi::xml_encoding encoding) {
    // parse_doctype makes pugixml keep a DOCTYPE as a node instead of skipping it, which the loop
    // below needs in order to see it. parse_declaration keeps the XML declaration for Serialize.
    const pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(),
                        pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration, encoding);
    if (!r) {
        return MakeError(WorkbookError::Code::kDamaged, "the part " + partName + " is not well-formed XML (" +
                                                            r.description() + " at byte " +
                                                            std::to_string(r.offset) + ")");
    }
    // A DOCTYPE can only sit among the document's top-level nodes, so scanning those is enough.
    // The document stays filled, but the part is still reported damaged.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            return MakeError(WorkbookError::Code::kDamaged, "the part " + partName + " carries a DTD");
    }
    return Done{};
}

WorkbookStatus ParsePart(pugi::xml_document& doc, const ZipArchive& zip, const std::string& part,
                         size_t limit) {
    // An error from Read (kTooLarge or kDamaged) is passed on unchanged. load_buffer copies the
    // text, so the string can be freed when this returns.
    auto text = zip.Read(part, limit);
    if (!text)
        return text.error();
    return Parse(doc, *text, part);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "_xHHHH_" at text[i]: the code unit, or -1.
int EscapeAt(std::string_view text, size_t i) {
    // The length check comes first, so no index past the end is read. For example, "_x41_" is 5
    // characters and fails, while "_x0041_" gives 0x41.
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int v = 0;
    for (size_t k = 2; k < 6; ++k) {
        const int d = HexDigit(text[i + k]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::string DecodeEscapes(std::string_view text) {
    // With no "_x" in the text there can be no escape, so the text is copied as is.
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int unit = EscapeAt(text, i);
        if (unit < 0) {
            out.push_back(text[i++]);
            continue;
        }
        // A high surrogate followed at once by a low one is combined. "_xD83D__xDE00_" gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as one UTF-8 character, and
        // both escapes (14 bytes) are consumed.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = EscapeAt(text, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                utf8::Append(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                      (static_cast<uint32_t>(low) - 0xDC00));
                i += 14;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {  // a lone half of a pair: kept as written
            out.append(text.substr(i, 7));
        } else {
            utf8::Append(out, static_cast<uint32_t>(unit));
        }
        i += 7;
    }
    return out;
}

std::string Escape(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            default:
                break;
        }
        const auto u = static_cast<unsigned char>(c);
        // A literal "_xHHHH_" in the text must not read back as an escape.
        if (c == '_' && EscapeAt(text, i) >= 0) {
            out += "_x005F_";
            continue;
        }
        // Other control bytes become a four-digit escape; for example, byte 0x0D gives "_x000D_".
        // Bytes from 0x80 up pass through, so UTF-8 sequences are kept.
        if (u < 0x20 && c != '\t' && c != '\n') {  // a carriage return would not survive parsing
            out += "_x00";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
            out.push_back('_');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string EscapeAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Tab, newline and carriage return are included here. In an attribute value, XML
                // parsers normalize literal whitespace to spaces, while "&#9;" reads back as a
                // tab.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

std::string Serialize(const pugi::xml_document& doc) {
    struct Sink : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } sink;
    // format_raw with an empty indent adds no whitespace, so the text holds only what the DOM
    // holds.
    doc.save(sink, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(sink.out);
}

}  // namespace tvk::xml
