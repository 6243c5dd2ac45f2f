// DeviceMonitor's path watch: what a program given --serial DIR/portA sees when a simulator or a
// driver creates, re-points or removes that name.
#include "platform/device_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "device_test_support.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;

class PathWatch : public testing::Test {
  protected:
    test::TempDir dir_;
    std::atomic<int> changes_{0};

    std::unique_ptr<DeviceMonitor> Watch(std::vector<std::string> paths) {
        return std::make_unique<DeviceMonitor>(DeviceMonitor::Options{std::move(paths), false},
                                               [this] { ++changes_; });
    }
    // Waits for the count to pass `seen`, and returns the new count.
    int NextChange(int seen) {
        EXPECT_TRUE(test::Eventually([&] { return changes_.load() > seen; })) << "no change reported";
        return changes_.load();
    }
};

TEST_F(PathWatch, ASymlinkAppearingIsReported) {
    const std::string link = dir_.file("portA");
    auto m = Watch({link});
    fs::create_symlink("/dev/null", link);
    NextChange(0);
}

TEST_F(PathWatch, ReplacingRemovingAndRepointingAreReported) {
    const std::string link = dir_.file("portA");
    fs::create_symlink("/dev/null", link);
    auto m = Watch({link});
    int seen = changes_.load();

    // Re-pointed the way boxsim and "ln -sfn" do it: a new link renamed over the old one.
    fs::create_symlink("/dev/zero", link + ".new");
    fs::rename(link + ".new", link);
    seen = NextChange(seen);

    fs::remove(link);
    seen = NextChange(seen);
}

TEST_F(PathWatch, AFolderThatAppearsLaterIsFollowed) {
    const std::string link = (dir_.path() / "sim" / "links" / "portB").string();
    auto m = Watch({link});
    fs::create_directories(dir_.path() / "sim" / "links");
    int seen = NextChange(0);  // the folder appearing is reported too
    fs::create_symlink("/dev/null", link);
    seen = NextChange(seen);
    fs::remove(link);
    NextChange(seen);
}

TEST_F(PathWatch, OtherNamesInTheFolderAreIgnored) {
    const std::string link = dir_.file("portA");
    auto m = Watch({link});
    std::ofstream(dir_.file("unrelated")) << "x";
    fs::create_symlink("/dev/null", dir_.file("portA2"));
    fs::remove(dir_.file("unrelated"));
    // A poke is handled after the events above; only it may count.
    m->Poke();
    NextChange(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(changes_.load(), 1);
}

TEST_F(PathWatch, PokeAsksForOneRescan) {
    auto m = Watch({});
    m->Poke();
    NextChange(0);
}

}  // namespace
}  // namespace tvk
