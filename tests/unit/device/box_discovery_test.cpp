// SystemBoxDiscovery with serial boxes named by path: pseudo-terminals behind symlinks that
// appear, vanish and come back, as a box does when it is unplugged and plugged in again.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "common/text.h"
#include "device/com_device.h"
#include "device/system_box_discovery.h"
#include "device_test_support.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

using test::Bytes;
using test::CollectingSink;
using test::PtyMaster;

// Fixture for discovery that looks only at configured serial paths. Each test gets its own
// temporary folder holding the portA and portB link names, plus a sink that collects what boxes
// read.
class ConfiguredSerialBoxes : public testing::Test {
  protected:
    test::TempDir dir_;
    const std::string linkA_ = dir_.file("portA");
    const std::string linkB_ = dir_.file("portB");
    CollectingSink sink_;

    // Builds a discovery that watches only the given path pairs. A pair with an empty second path
    // describes a one-port box.
    std::unique_ptr<SystemBoxDiscovery> Discovery(std::vector<SerialBoxPaths> boxes) {
        SystemBoxDiscovery::Options o;
        o.serialBoxes = std::move(boxes);
        o.scanUsbSerial = false;  // leave any real box on this machine alone
        o.scanHid = false;
        o.useUdevMonitor = false;
        return std::make_unique<SystemBoxDiscovery>(std::move(o));
    }
    // Removes any old link first, because create_symlink fails when the name already exists; this
    // lets a test re-point a link to a new terminal.
    static void Link(const std::string& link, const std::string& target) {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
    }
    // The key a box on linkA_ is reported under: the configured link path, not the terminal it
    // points to.
    std::u16string KeyA() const { return U16("serial:" + linkA_); }
};

TEST_F(ConfiguredSerialBoxes, AMissingPathIsNotPresent) {
    // The link is never created, so the path is absent and Scan must neither list nor open a box.
    auto d = Discovery({{linkA_, ""}});
    const ScanResult r = d->Scan({}, sink_.sink());
    EXPECT_TRUE(r.present.empty());
    EXPECT_TRUE(r.created.empty());
}

TEST_F(ConfiguredSerialBoxes, APathThatAppearsGivesABoxWhoseReaderDelivers) {
    PtyMaster pty;
    auto d = Discovery({{linkA_, ""}});
    // The link is made after the discovery is built, so the path is looked up at Scan time rather
    // than at construction.
    Link(linkA_, pty.slavePath());
    const ScanResult r = d->Scan({}, sink_.sink());
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.present, std::vector<std::u16string>{KeyA()});
    const BoxPtr& box = r.created[0];
    // A single configured path gives kind 1, and TwoPathsMakeATwoPortBox shows that a pair gives
    // kind 2.
    EXPECT_EQ(box->GetKind(), 1);
    EXPECT_EQ(box->GetKey(), KeyA());
    EXPECT_TRUE(box->CanWrite());

    // Bytes written on the master side arrive at the box's reader on the slave side; WaitFor
    // blocks until one message has been collected.
    pty.Write({0xA5, 0x82, 0x05, 0x01, 0x55});
    ASSERT_TRUE(sink_.WaitFor(1));
    EXPECT_EQ(sink_.messages()[0].box, box);
    EXPECT_EQ(sink_.messages()[0].data, (Bytes{0xA5, 0x82, 0x05, 0x01, 0x55}));
    box->Stop();
}

TEST_F(ConfiguredSerialBoxes, KnownBoxesAreReportedNotReopenedAndVanishedOnesAreNotReported) {
    PtyMaster first;
    auto d = Discovery({{linkA_, ""}});
    Link(linkA_, first.slavePath());
    ScanResult r = d->Scan({}, sink_.sink());
    ASSERT_EQ(r.created.size(), 1u);
    const BoxPtr box = r.created[0];

    // Passing the key as already known makes Scan report it as present without creating a second
    // box. The first box's reader stays attached to the same terminal.
    r = d->Scan({KeyA()}, sink_.sink());
    EXPECT_EQ(r.present, std::vector<std::u16string>{KeyA()});
    EXPECT_TRUE(r.created.empty()) << "a known key is not opened again";
    first.Write({0xA5, 0x14, 0x04, 0x55});
    ASSERT_TRUE(sink_.WaitFor(1));
    EXPECT_EQ(sink_.messages()[0].box, box) << "the first box still reads its port";

    // With the link gone, the known key drops out of present. The caller learns of the loss only
    // through that absence.
    std::filesystem::remove(linkA_);
    r = d->Scan({KeyA()}, sink_.sink());
    EXPECT_TRUE(r.present.empty());
    EXPECT_TRUE(r.created.empty());
    box->Stop();  // as the caller does with a box no longer present

    // Plugged in again, on a new pseudo-terminal: a new box reading the new port.
    PtyMaster second;
    Link(linkA_, second.slavePath());
    // The known list is empty again because the caller dropped the box. The re-created link points
    // at a new terminal, so a new, distinct box is opened on it.
    r = d->Scan({}, sink_.sink());
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_NE(r.created[0], box);
    // Clearing the sink means messages()[0] can only be the new box's frame.
    sink_.clear();
    second.Write({0xA5, 0x18, 0x04, 0x55});
    ASSERT_TRUE(sink_.WaitFor(1));
    EXPECT_EQ(sink_.messages()[0].box, r.created[0]);
    EXPECT_EQ(sink_.messages()[0].data, (Bytes{0xA5, 0x18, 0x04, 0x55}));
    r.created[0]->Stop();
}

TEST_F(ConfiguredSerialBoxes, TwoPathsMakeATwoPortBox) {
    PtyMaster a, b;
    Link(linkA_, a.slavePath());
    Link(linkB_, b.slavePath());
    // Both links exist before the discovery is built; the pair becomes a single box of kind 2.
    auto d = Discovery({{linkA_, linkB_}});
    const ScanResult r = d->Scan({}, sink_.sink());
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.created[0]->GetKind(), 2);
    // Bytes written on the second terminal come out tagged as audio, not as frames.
    b.Write({0x80, 0x81, 0x82});
    ASSERT_TRUE(sink_.WaitFor(1));
    EXPECT_EQ(sink_.data(DeviceMessage::kAudio), std::vector<Bytes>{(Bytes{0x80, 0x81, 0x82})});
    // Frames the program writes go out on the first terminal only; reading exactly 4 bytes from
    // master a confirms it.
    EXPECT_TRUE(r.created[0]->WriteFrame(Bytes{0xA5, 0x83, 0x04, 0x55}));
    EXPECT_EQ(a.Read(4), (Bytes{0xA5, 0x83, 0x04, 0x55}));
    r.created[0]->Stop();
}

// Unplugged and plugged in again before anyone rescanned: the path exists all along, but the
// box we hold reads a dead port. It must be dropped and a new one opened.
TEST_F(ConfiguredSerialBoxes, ABoxThatLostItsPortIsReplacedEvenIfThePathNeverVanished) {
    auto first = std::make_unique<PtyMaster>();
    Link(linkA_, first->slavePath());
    auto d = Discovery({{linkA_, ""}});
    std::atomic<int> changes{0};
    // The callback counts rescan requests. Both re-pointing the link and the old port hanging up
    // are expected to raise one.
    d->StartMonitoring([&] { ++changes; });
    ScanResult r = d->Scan({}, sink_.sink());
    ASSERT_EQ(r.created.size(), 1u);
    const BoxPtr old = r.created[0];

    PtyMaster second;
    Link(linkA_, second.slavePath());  // re-pointed: one rescan request from the watch
    // Closing the master makes the old box's reader see the hang-up while linkA_ still exists, now
    // pointing at the second terminal.
    first->Close();                    // the old port hangs up: another from the reader
    // Lost() is specific to the serial device class, hence the cast. Eventually polls until the
    // reader has noticed the hang-up.
    ASSERT_TRUE(test::Eventually([&] { return std::static_pointer_cast<CComDevice>(old)->Lost(); }));
    ASSERT_TRUE(test::Eventually([&] { return changes.load() >= 1; }));

    const int before = changes.load();
    // The path exists and the key is known, yet a lost box is left out of present. Its key is
    // omitted and another rescan is requested.
    r = d->Scan({KeyA()}, sink_.sink());
    EXPECT_TRUE(r.present.empty()) << "the dead box is left out so the caller drops it";
    EXPECT_TRUE(r.created.empty());
    EXPECT_TRUE(test::Eventually([&] { return changes.load() > before; }))
        << "and another rescan is asked for";
    old->Stop();

    // Once the caller has dropped the dead key, a plain Scan opens a fresh box on the second
    // terminal.
    r = d->Scan({}, sink_.sink());
    ASSERT_EQ(r.created.size(), 1u);
    second.Write({0xA5, 0x82, 0x05, 0x00, 0x55});
    ASSERT_TRUE(sink_.WaitFor(1));
    EXPECT_EQ(sink_.messages().back().box, r.created[0]);
    r.created[0]->Stop();
}

// A box we may not open is still listed (with no usable port) and the way to fix it is logged
// once, not on every rescan. Runs in a child process without privileges.
TEST_F(ConfiguredSerialBoxes, PermissionProblemsAreLoggedOncePerPath) {
    PtyMaster pty;
    Link(linkA_, pty.slavePath());
    // Mode 0000 on the terminal makes open fail for any user but root.
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0000), 0);
    // Opens the temporary folder to others so the child can still reach the link after it switches
    // user.
    ASSERT_EQ(::chmod(dir_.pathText().c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root ignores file modes, so a child running as root switches to a fixed other uid and
        // gid first; exit code 10 marks a failed switch.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        // Replaces the default logger in the child only, keeping the last 64 formatted lines so
        // the warnings can be counted afterwards.
        auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", ring));
        auto d = Discovery({{linkA_, ""}});
        CollectingSink sink;
        // Three scans must each list the box with no writable port and kind 1. The log must still
        // hold a single warning across all of them.
        for (int i = 0; i < 3; ++i) {
            const ScanResult r = d->Scan({}, sink.sink());
            if (r.created.size() != 1 || r.created[0]->CanWrite() || r.created[0]->GetKind() != 1)
                ::_exit(11);
        }
        int warnings = 0;
        // Every permission-denied line must name both the rules file and the configured link path.
        // The exit status carries the number of such lines.
        for (const std::string& line : ring->last_formatted()) {
            if (line.find("permission denied") != std::string::npos) {
                if (line.find("70-tovrilka-dialer.rules") == std::string::npos)
                    ::_exit(12);
                if (line.find(linkA_) == std::string::npos)
                    ::_exit(13);
                ++warnings;
            }
        }
        ::_exit(warnings);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 1 means exactly one warning was logged, with all earlier checks passed.
    EXPECT_EQ(WEXITSTATUS(status), 1)
        << "0/2+: that many warnings; 10: no privilege drop; 11: box not listed; "
           "12: no fix in the text; 13: no path in the text";
}

TEST(SerialPathsOption, ParsesOneOrTwoPaths) {
    auto one = ParseSerialPaths("/dev/ttyUSB0");
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->portA, "/dev/ttyUSB0");
    EXPECT_EQ(one->portB, "");
    // Spaces around each path and around the comma are trimmed.
    auto two = ParseSerialPaths(" /tmp/sim/portA , /tmp/sim/portB ");
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two->portA, "/tmp/sim/portA");
    EXPECT_EQ(two->portB, "/tmp/sim/portB");
    // Rejected: an empty string, a comma alone, a missing path on either side, and more than two
    // paths.
    for (const char* bad : {"", ",", "/a,", ",/b", "/a,/b,/c"})
        EXPECT_FALSE(ParseSerialPaths(bad).ok()) << bad;
}

}  // namespace
}  // namespace tvk
