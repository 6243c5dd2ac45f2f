// CHidDevice's reader and writer, with a pseudo-terminal standing in for the hidraw node (there is
// no HID box in the test machine): each 64-byte write on the master side is one report as hidraw
// would hand it over, without its report-ID byte (the reader reads 64 bytes at a time, so reports
// written back to back are read one by one, as from hidraw).
#include "device/hid_device.h"

#include <gtest/gtest.h>

#include <atomic>

#include "device_test_support.h"

namespace tvk {
namespace {

using test::Bytes;
using test::CollectingSink;
using test::PtyMaster;

std::shared_ptr<CHidDevice> OpenBox(const PtyMaster& node) {
    auto handle = HidHandle::Open(node.slavePath());
    EXPECT_TRUE(handle.ok()) << (handle.ok() ? "" : handle.error());
    auto box = std::make_shared<CHidDevice>(handle.ok() ? std::move(*handle) : HidHandle());
    box->SetKind(3);
    box->SetKey(u"/dev/hidraw-test");
    return box;
}

// One unnumbered report as hidraw returns it: 64 bytes.
Bytes Report(const Bytes& frame) {
    Bytes r(64, 0);
    std::copy(frame.begin(), frame.end(), r.begin());
    return r;
}

TEST(HidDevice, DeliversTheFrameOfEachReport) {
    PtyMaster node;
    CollectingSink sink;
    auto box = OpenBox(node);
    box->Start(sink.sink(), {});
    node.Write(Report({0xA5, 0x82, 0x05, 0x03, 0x55}));
    node.Write(Report({0xA5, 0x82, 0x00}));  // zero length: skipped
    node.Write(Report({0xA6, 0x03, 0x01, 0x06, 0x07, 0x55}));
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_EQ(sink.data(DeviceMessage::kFrame),
              (std::vector<Bytes>{{0xA5, 0x82, 0x05, 0x03, 0x55}, {0xA6, 0x03, 0x01, 0x06, 0x07, 0x55}}));
    EXPECT_EQ(sink.messages()[0].box, box);
    box->Stop();
}

TEST(HidDevice, WritesOne65ByteReportPerFrame) {
    PtyMaster node;
    auto box = OpenBox(node);
    CollectingSink sink;
    box->Start(sink.sink(), {});
    ASSERT_TRUE(box->WriteFrame(Bytes{0xA5, 0x83, 0x04, 0x55}));
    Bytes expected(65, 0);
    expected[1] = 0xA5;
    expected[2] = 0x83;
    expected[3] = 0x04;
    expected[4] = 0x55;
    EXPECT_EQ(node.Read(65), expected);
    EXPECT_FALSE(box->WriteFrame(Bytes(65, 0x30))) << "more than one report holds";
    box->Stop();
    EXPECT_FALSE(box->CanWrite());
    EXPECT_FALSE(box->WriteFrame(Bytes{0xA5, 0x83, 0x04, 0x55}));
}

TEST(HidDevice, ADeviceThatGoesAwayAsksForARescanOnce) {
    PtyMaster node;
    CollectingSink sink;
    auto box = OpenBox(node);
    std::atomic<int> lost{0};
    box->Start(sink.sink(), [&] { ++lost; });
    EXPECT_TRUE(box->Running());
    node.Close();
    ASSERT_TRUE(test::Eventually([&] { return lost.load() == 1; }));
    EXPECT_TRUE(box->Lost());
    EXPECT_FALSE(box->Running());
    EXPECT_FALSE(box->CanWrite());
    box->Stop();
    box->Stop();
    EXPECT_EQ(lost.load(), 1);
}

TEST(HidDevice, StoppingIsNotLosing) {
    PtyMaster node;
    CollectingSink sink;
    auto box = OpenBox(node);
    std::atomic<int> lost{0};
    box->Start(sink.sink(), [&] { ++lost; });
    box->Stop();
    node.Close();
    EXPECT_FALSE(box->Running());
    EXPECT_FALSE(box->Lost());
    EXPECT_EQ(lost.load(), 0);
}

}  // namespace
}  // namespace tvk
