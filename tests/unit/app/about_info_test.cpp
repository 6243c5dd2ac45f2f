// The about dialog names every library the program links: held against the program's own
// list of needed shared libraries, so a library added later cannot be left out.
#include "app/about_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace tvk {
namespace {

// The NEEDED entries of an ELF file, as readelf prints them.
std::set<std::string> NeededLibraries(const std::string& program) {
    std::set<std::string> needed;
    const std::string command = "readelf -d '" + program + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return needed;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        const std::string text(line);
        const size_t open = text.find("(NEEDED)") == std::string::npos ? std::string::npos : text.find('[');
        const size_t close = open == std::string::npos ? open : text.find(']', open);
        if (close != std::string::npos)
            needed.insert(text.substr(open + 1, close - open - 1));
    }
    ::pclose(out);
    return needed;
}

bool Named(const std::string& library) {
    for (const auto& component : AboutLibraries()) {
        for (const auto& start : component.libraries) {
            if (library.rfind(start, 0) == 0)
                return true;
        }
    }
    return false;
}

TEST(AboutInfo, NamesEveryLibraryTheProgramLinks) {
    const char* bin = std::getenv("TVK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string program = std::string(bin) + "/tovrilka-dialer";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    const std::set<std::string> needed = NeededLibraries(program);
    ASSERT_TRUE(needed.count("libsqlite3.so.0")) << "readelf found no libraries in " << program;
    // The C and C++ runtimes come with the compiler and the system (the sanitizers' too in the
    // sanitizer build), not as libraries we chose.
    const std::set<std::string> runtime = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"};
    const auto isRuntime = [&](const std::string& library) {
        for (const char* start : {"ld-linux", "libasan.", "libubsan."}) {
            if (library.rfind(start, 0) == 0)
                return true;
        }
        return runtime.count(library) > 0;
    };
    for (const auto& library : needed) {
        if (isRuntime(library))
            continue;
        EXPECT_TRUE(Named(library)) << library << " is linked but not listed in AboutLibraries()";
    }
}

}  // namespace
}  // namespace tvk
