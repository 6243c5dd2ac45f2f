#pragma once
// What the about dialog says: the program's version and licence, and the libraries and
// reference data it is built from, each with its licence. One list, so the dialog and the test
// that holds it against what the program really links stay in step.
#include <string>
#include <vector>

namespace tvk {

struct AboutComponent {
    std::string name;     // "SQLite"
    std::u16string use;   // what the program uses it for, as the dialog shows it
    std::string licence;  // SPDX name: "Apache-2.0", "LGPL-2.1-or-later", ...
    // Shared libraries of this component by the start of their file name ("libQt6" covers
    // libQt6Core.so.6 and libQt6Gui.so.6); empty for data built into the program.
    std::vector<std::string> libraries;
};

inline constexpr const char* kProgramLicence = "Apache-2.0";
inline constexpr const char* kCopyright = "Copyright 2026 The Tovrilka Dialer developers";

// The libraries the program links, in the order the dialog lists them.
const std::vector<AboutComponent>& AboutLibraries();
// The reference data the program ships or is built from.
const std::vector<AboutComponent>& AboutData();

}  // namespace tvk
