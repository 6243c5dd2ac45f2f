#pragma once
// Small helpers over pugixml for the parts of an .xlsx. Elements are matched by their local
// name, so a part written with a namespace prefix ("x:row") reads like one without.
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "workbook/workbook_error.h"

namespace tvk {
class ZipArchive;
}

namespace tvk::xml {

// "x:row" -> "row".
std::string_view LocalName(const char* name);
bool Is(const pugi::xml_node& node, std::string_view local);
// The first child element with this local name (an empty node when there is none).
pugi::xml_node Child(const pugi::xml_node& node, std::string_view local);
// An attribute by its local name ("r:id" answers to "id" when `prefixed` is set; plain "id"
// only answers when not).
pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view local, bool prefixed = false);

// Parses a part. A part with a document type declaration is refused: no part of a workbook has
// one, and refusing it keeps entity tricks out altogether. The XML declaration is kept, so a
// part saved again starts as it did.
WorkbookStatus Parse(pugi::xml_document& doc, std::string_view text, const std::string& partName,
                     pugi::xml_encoding encoding = pugi::encoding_auto);
// A part of the archive read (up to `limit`) and parsed as above; its text is let go once the
// document holds it.
WorkbookStatus ParsePart(pugi::xml_document& doc, const ZipArchive& zip, const std::string& part,
                         size_t limit);

// Text of an .xlsx string: "_x000D_" stands for a carriage return and "_x005F_" for "_".
std::string DecodeEscapes(std::string_view text);
// Text made safe for the text of an .xlsx string: &, <, >, " escaped, and characters XML cannot
// carry written as "_xHHHH_".
std::string Escape(std::string_view text);
// An attribute value: &, <, >, " escaped, control characters as character references.
std::string EscapeAttribute(std::string_view text);
// The same part as text again (after a change through the DOM).
std::string Serialize(const pugi::xml_document& doc);

}  // namespace tvk::xml
