#pragma once
// Whether the service publishes a version newer than ours. The versions compare as texts,
// character by character and ignoring case, as the service's clients always have: "1.3.4" and
// "1.4" are newer than "1.3.3", "1.3.10" is not (its fifth character "1" sorts before "3").
#include <string_view>

namespace tvk {

// True when `published` is not empty, `downloadUrl` is not empty and `published` sorts after
// `current`.
bool IsNewerVersion(std::u16string_view published, std::u16string_view downloadUrl,
                    std::u16string_view current);

// The comparison alone: <0, 0, >0.
int CompareVersionText(std::u16string_view a, std::u16string_view b);

}  // namespace tvk
