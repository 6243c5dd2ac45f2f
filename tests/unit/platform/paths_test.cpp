// The shipped files are found from the program's own folder, in an installed tree, an unpacked
// package and the build tree alike.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    const char* programFolder;  // under the test folder
    const char* dataFolder;     // made there first ("" for none)
    const char* dataParent;     // expected, under the test folder
    const char* userGuide;      // expected, under the test folder
};

class ShippedFilesTest : public testing::TestWithParam<Layout> {
  protected:
    test::TempDir dir_;
};

TEST_P(ShippedFilesTest, AreFoundFromTheProgramsFolder) {
    const Layout& l = GetParam();
    const std::string root = dir_.pathText();
    if (*l.dataFolder)
        fs::create_directories(root + l.dataFolder);
    const ShippedFiles files = FindShippedFiles(root + l.programFolder);
    EXPECT_EQ(files.dataParent, root + l.dataParent);
    EXPECT_EQ(files.userGuide, root + l.userGuide);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ShippedFilesTest,
    testing::Values(
        // The package, installed or unpacked anywhere: <prefix>/bin -> <prefix>/share.
        Layout{"package", "/usr/bin/", "", "/usr/share/tovrilka-dialer/",
               "/usr/share/doc/tovrilka-dialer/user-guide.md"},
        // The build tree keeps the databases beside the program.
        Layout{"build_tree", "/build/bin/", "/build/bin/Data", "/build/bin/",
               "/build/share/doc/tovrilka-dialer/user-guide.md"},
        // The earlier installed layout: lib/tovrilka-dialer/ with Data beside the program.
        Layout{"earlier_install", "/local/lib/tovrilka-dialer/", "/local/lib/tovrilka-dialer/Data",
               "/local/lib/tovrilka-dialer/", "/local/lib/share/doc/tovrilka-dialer/user-guide.md"}),
    [](const testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

TEST(ShippedFiles, AFileNamedDataBesideTheProgramIsNotTheDataFolder) {
    test::TempDir dir;
    fs::create_directories(dir.file("usr/bin"));
    std::ofstream(dir.file("usr/bin/Data")) << "not a folder";
    EXPECT_EQ(FindShippedFiles(dir.file("usr/bin") + "/").dataParent,
              dir.file("usr/share/tovrilka-dialer") + "/");
}

TEST(ShippedFiles, TheRunningTestFindsTheBuildTreesDatabases) {
    // Test programs run from the build tree's bin/, beside the Data folder the build fills.
    const ShippedFiles files = FindShippedFiles(InstallFolder());
    EXPECT_TRUE(fs::exists(files.dataParent + "Data/db_dialer.db")) << files.dataParent;
    EXPECT_TRUE(fs::exists(files.userGuide)) << files.userGuide;
}

}  // namespace
}  // namespace tvk
