#pragma once
// tel: and callto: links ("tel:010-62345678", "callto://+8613800138000", "tel:010%206234;ext=1"):
// the number they carry, read with the rules of a copied number (3 to 15 digits; blanks, "+",
// "-" and the visual separators "." "(" ")" skipped). A leading "+86" is the country code of a
// number written for the world and is dropped, since the box dials Chinese numbers without it.
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

std::optional<std::u16string> NumberOfTelUri(std::string_view uri);
// Whether a command-line argument is such a link (by its scheme only).
bool IsTelUri(std::string_view arg);

}  // namespace tvk
