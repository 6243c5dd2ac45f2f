#pragma once
// One-shot command-line forms print what they found as key<TAB>value lines, one fact a line.
#include <string>

namespace tvk {

// `text` as one field of such a line: a tab or a line break inside would break the line apart, so
// they become blanks.
std::string TabField(const std::u16string& text);

}  // namespace tvk
