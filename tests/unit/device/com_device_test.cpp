// CComDevice over real pseudo-terminals: frames and audio reach the sink, writes reach port A,
// a vanished port is noticed, and Stop() never waits on a reader that waits for the caller.
#include "device/com_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "device_test_support.h"

namespace tvk {
namespace {

using test::Bytes;
using test::CollectingSink;
using test::PtyMaster;

std::shared_ptr<CComDevice> OpenBox(const PtyMaster* a, const PtyMaster* b) {
    SerialPort portA, portB;
    if (a) {
        auto opened = SerialPort::Open(a->slavePath());
        EXPECT_TRUE(opened.ok());
        if (opened)
            portA = std::move(*opened);
    }
    if (b) {
        auto opened = SerialPort::Open(b->slavePath());
        EXPECT_TRUE(opened.ok());
        if (opened)
            portB = std::move(*opened);
    }
    auto box = std::make_shared<CComDevice>(std::move(portA), std::move(portB));
    box->SetKind(b ? 2 : 1);
    box->SetKey(u"serial:test");
    return box;
}

TEST(ComDevice, DeliversPortAFramesAsTheyAreCut) {
    PtyMaster a;
    CollectingSink sink;
    auto box = OpenBox(&a, nullptr);
    box->Start(sink.sink(), {});
    a.Write({0x00, 0xA5, 0x82, 0x05});
    a.Write({0x03, 0x55, 0xA5, 0x30, 0x55, 0x04});
    a.Write({0x55});
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_EQ(sink.data(DeviceMessage::kFrame),
              (std::vector<Bytes>{{0xA5, 0x82, 0x05, 0x03, 0x55}, {0xA5, 0x30, 0x55, 0x04, 0x55}}));
    for (const auto& m : sink.messages())
        EXPECT_EQ(m.box, box);
    box->Stop();
}

TEST(ComDevice, DeliversPortBAudioInBlocksOfAtMost62Bytes) {
    PtyMaster a, b;
    CollectingSink sink;
    auto box = OpenBox(&a, &b);
    box->Start(sink.sink(), {});
    Bytes audio(500);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>(i * 7);
    b.Write(audio);
    Bytes got;
    ASSERT_TRUE(test::Eventually([&] {
        got.clear();
        for (const auto& block : sink.data(DeviceMessage::kAudio))
            got.insert(got.end(), block.begin(), block.end());
        return got.size() >= audio.size();
    }));
    EXPECT_EQ(got, audio);  // no framing: 0xA5 and 0x55 in audio are just samples
    for (const auto& block : sink.data(DeviceMessage::kAudio))
        EXPECT_LE(block.size(), 62u);
    EXPECT_TRUE(sink.data(DeviceMessage::kFrame).empty());
    box->Stop();
}

TEST(ComDevice, WritesFramesToPortA) {
    PtyMaster a, b;
    auto box = OpenBox(&a, &b);
    CollectingSink sink;
    box->Start(sink.sink(), {});
    const Bytes frame{0xA5, 0x83, 0x04, 0x55};
    EXPECT_TRUE(box->CanWrite());
    EXPECT_TRUE(box->WriteFrame(frame));
    EXPECT_EQ(a.Read(frame.size()), frame);
    box->Stop();
    EXPECT_FALSE(box->CanWrite());
    EXPECT_FALSE(box->WriteFrame(frame));
}

TEST(ComDevice, WithoutPortAWritesNothing) {
    PtyMaster b;
    auto box = OpenBox(nullptr, &b);
    EXPECT_FALSE(box->CanWrite());
    EXPECT_FALSE(box->WriteFrame(Bytes{0xA5, 0x83, 0x04, 0x55}));
}

TEST(ComDevice, APortThatGoesAwayEndsItsReaderAndAsksForARescan) {
    PtyMaster a;
    CollectingSink sink;
    auto box = OpenBox(&a, nullptr);
    std::atomic<int> lost{0};
    box->Start(sink.sink(), [&] { ++lost; });
    a.Close();
    ASSERT_TRUE(test::Eventually([&] { return lost.load() == 1; }));
    EXPECT_TRUE(box->Lost());
    EXPECT_FALSE(box->CanWrite());
    box->Stop();
    box->Stop();  // twice is fine
    EXPECT_EQ(lost.load(), 1);
}

TEST(ComDevice, StoppingDoesNotAskForARescan) {
    PtyMaster a;
    CollectingSink sink;
    auto box = OpenBox(&a, nullptr);
    std::atomic<int> lost{0};
    box->Start(sink.sink(), [&] { ++lost; });
    box->Stop();
    a.Close();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_FALSE(box->Lost());
}

// The UI thread stops a box while the box's reader waits for the UI thread to take a frame (a
// sink that never honours the box's own stop gate). Stop() must return, and the reader must not
// touch the box once the sink lets it go.
TEST(ComDevice, StopReturnsWhileTheReaderWaitsInsideTheSink) {
    PtyMaster a;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    auto box = OpenBox(&a, nullptr);
    box->Start(
        [&, released](DeviceMessage) {
            if (calls++ == 0) {
                entered.set_value();
                released.wait();
            }
            return true;
        },
        {});
    a.Write({0xA5, 0x14, 0x04, 0x55, 0xA5, 0x18, 0x04, 0x55});
    ASSERT_EQ(entered.get_future().wait_for(test::kPatience), std::future_status::ready);
    auto stopped = std::async(std::launch::async, [&] { box->Stop(); });
    ASSERT_EQ(stopped.wait_for(test::kPatience), std::future_status::ready);
    std::weak_ptr<CComDevice> weak = box;
    box.reset();  // the message inside the sink holds the last reference now
    release.set_value();
    EXPECT_TRUE(test::Eventually([&] { return weak.expired(); }));
    // The second frame is never delivered: the reader saw the stop when the sink returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 1);
}

// The reader's message holds the last reference: the box is destroyed on its own reader thread,
// which must neither join itself nor touch the box afterwards.
TEST(ComDevice, ABoxReleasedByItsOwnReaderEndsCleanly) {
    PtyMaster a;
    auto box = OpenBox(&a, nullptr);
    std::weak_ptr<CComDevice> weak = box;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> lost{0};
    box->Start(
        [&, released](DeviceMessage) {
            entered.set_value();
            released.wait();
            return true;
        },
        [&] { ++lost; });
    a.Write({0xA5, 0x14, 0x04, 0x55});
    ASSERT_EQ(entered.get_future().wait_for(test::kPatience), std::future_status::ready);
    box.reset();
    EXPECT_FALSE(weak.expired());
    release.set_value();
    EXPECT_TRUE(test::Eventually([&] { return weak.expired(); }));
    a.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lost.load(), 0) << "a destroyed box's reader is gone, not lost";
}

}  // namespace
}  // namespace tvk
