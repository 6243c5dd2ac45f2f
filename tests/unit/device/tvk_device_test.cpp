// CTvkDevice: the queue, the send thread, rescans and the device side of the protocol, with
// boxes that stand in for hardware (they record what would go on the wire).
#include "device/tvk_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/message_loop.h"
#include "device/box_discovery.h"
#include "support/temp_dir.h"
#include "support/wire_box.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

using test::ListDiscovery;
using test::WireBox;

// The events the tests look at, kept; the others log as by default.
class RecordedEvents : public BoxEvents {
  public:
    std::vector<int> progress;
    std::vector<std::u16string> notices, statuses, prefixes;
    std::vector<bool> presence;

    void OnUpgradeProgress(int percent) override { progress.push_back(percent); }
    void OnDeviceNotice(const std::u16string& text) override { notices.push_back(text); }
    void OnUpgradeStatus(const std::u16string& text, UpgradeStatusTarget) override {
        statuses.push_back(text);
    }
    void OnPrefixStored(const std::u16string& digits) override { prefixes.push_back(digits); }
    void OnDevicePresence(bool any) override { presence.push_back(any); }
};

class DeviceTest : public testing::Test {
  protected:
    void SetUp() override {
        auto d = std::make_unique<ListDiscovery>();
        discovery_ = d.get();
        device_ = std::make_unique<CTvkDevice>(loop_, std::move(d), events_);
        loop_.runPending();
    }
    std::shared_ptr<WireBox> Plug(std::u16string key, int status = 0, bool usable = true) {
        auto box = std::make_shared<WireBox>(std::move(key), 1, usable);
        box->SetStatus(status);
        discovery_->plugged.push_back(box);
        return box;
    }
    // Delivers a frame as a reader thread would, and runs the UI thread until it was handled.
    void Receive(const BoxPtr& box, Bytes frame) {
        std::atomic<bool> done{false};
        std::thread reader([&] {
            discovery_->sink(DeviceMessage{DeviceMessage::kFrame, box, frame});
            done = true;
        });
        ASSERT_TRUE(loop_.runUntil([&] { return done.load(); }, 5s));
        reader.join();
    }
    template <class Pred>
    bool Until(Pred pred) {
        return loop_.runUntil(pred, 10s);
    }

    LoopMessageLoop loop_;
    ListDiscovery* discovery_ = nullptr;
    RecordedEvents events_;  // before the device, which reports to it until it goes
    std::unique_ptr<CTvkDevice> device_;
};

const Bytes kHangUp{0xA5, 0x11, 0x04, 0x55};

TEST_F(DeviceTest, NothingIsQueuedWithoutABox) {
    EXPECT_FALSE(device_->Enqueue(nullptr, kHangUp));
    device_->Rescan();
    EXPECT_EQ(events_.presence, std::vector<bool>{false});
}

TEST_F(DeviceTest, BroadcastGoesToEveryBoxInListOrder) {
    auto a = Plug(u"a"), b = Plug(u"b");
    device_->Rescan();
    ASSERT_TRUE(device_->Enqueue(nullptr, kHangUp));
    device_->SendCommand(19);
    ASSERT_TRUE(Until([&] { return a->Count() == 2 && b->Count() == 2; }));
    EXPECT_EQ(a->Frames(), (std::vector<Bytes>{kHangUp, {0xA5, 0x15, 0x04, 0x55}}));
    EXPECT_EQ(b->Frames(), a->Frames());
    EXPECT_FALSE(device_->Enqueue(nullptr, Bytes(129, 0)));  // longer than a queue entry
}

TEST_F(DeviceTest, HelloIsAnsweredWithTheBurstSpacedOnTheWire) {
    auto a = Plug(u"a");
    device_->Rescan();
    Receive(a, {0xA5, 0x82, 0x05, 0x01, 0x55});
    ASSERT_TRUE(Until([&] { return a->Count() == 6; }));
    EXPECT_TRUE(a->HasAppLink());
    const std::vector<Bytes> expected{{0xA5, 0x83, 4, 0x55}, {0xA5, 0x63, 4, 0x55}, {0xA5, 0x90, 4, 0x55},
                                      {0xA5, 0xAA, 4, 0x55}, {0xA5, 0x53, 4, 0x55}, {0xA5, 0x31, 4, 0x55}};
    EXPECT_EQ(a->Frames(), expected);
    const auto t = a->Times();
    for (size_t i = 2; i < t.size(); ++i)
        EXPECT_GE(t[i] - t[i - 1], 45ms) << i;

    // Four hellos get the burst; the fifth only the acknowledgement, until a rescan finds a box.
    for (int i = 0; i < 4; ++i)
        Receive(a, {0xA5, 0x82, 0x05, 0x00, 0x55});
    ASSERT_TRUE(Until([&] { return a->Count() == 6 + 6 * 3 + 1; }));
    EXPECT_EQ(a->Frames().back(), (Bytes{0xA5, 0x83, 4, 0x55}));
    device_->Rescan();
    Receive(a, {0xA5, 0x82, 0x05, 0x00, 0x55});
    ASSERT_TRUE(Until([&] { return a->Count() == 25 + 6; }));
}

TEST_F(DeviceTest, UnusableBoxIsSkippedAndLaterFramesStillGo) {
    auto dead = Plug(u"dead", 0, false), live = Plug(u"live");
    device_->Rescan();
    device_->Enqueue(dead, kHangUp);
    device_->Enqueue(live, kHangUp);
    ASSERT_TRUE(Until([&] { return live->Count() == 1; }));
    EXPECT_EQ(dead->Count(), 0u);
}

TEST_F(DeviceTest, PhoneDialGoesToTheLastLinkedBoxAndSmsToTheFirstAppLink) {
    auto plain = Plug(u"plain"), app = Plug(u"app", 1), phone = Plug(u"phone", 4), app2 = Plug(u"app2", 1);
    device_->Rescan();
    EXPECT_EQ(device_->SendToPhoneBox(false, kHangUp), plain);
    EXPECT_EQ(device_->SendToPhoneBox(true, kHangUp), app2);
    ASSERT_TRUE(device_->SendSmsToPhone(1, u"138001"));
    ASSERT_TRUE(Until([&] { return app->Count() == 2; }));
    EXPECT_EQ(app->Frames()[0][2], 0x01);
    EXPECT_EQ(app->Frames()[1][2], 0x02);
    const auto t = app->Times();
    EXPECT_GE(t[1] - t[0], 90ms);
    EXPECT_EQ(phone->Count(), 0u);
}

TEST_F(DeviceTest, WithoutLinksThePhonePathsRefuseWithTheirMessages) {
    Plug(u"plain");
    device_->Rescan();
    EXPECT_EQ(device_->SendToPhoneBox(true, kHangUp), nullptr);
    EXPECT_FALSE(device_->SendSmsToPhone(0, u"hi"));
    EXPECT_EQ(events_.notices,
              (std::vector<std::u16string>{u"请手机连接到Tovrilka拨号器，再通过手机拨号。",
                                           u"请用手机版Tovrilka拨号软件连接到拨号盒再发送短信。"}));
}

TEST_F(DeviceTest, BoxStringsAndTheirEchoes) {
    auto a = Plug(u"a");
    device_->Rescan();
    device_->SetBoxString(9, "");
    device_->SetBoxString(9, "01234567890");  // 11 bytes: nothing
    device_->SetBoxString(3, "010");
    device_->SetBoxString(5, "1");  // unknown kind: nothing
    ASSERT_TRUE(Until([&] { return a->Count() == 2; }));
    EXPECT_EQ(a->Frames(),
              (std::vector<Bytes>{{0xA5, 0x50, 5, 0, 0x55}, {0xA5, 0x60, 7, '0', '1', '0', 0x55}}));
    Receive(a, {0xA5, 0x54, 0x05, 0x09, 0x55});
    EXPECT_EQ(events_.prefixes, std::vector<std::u16string>{u"9"});
}

TEST_F(DeviceTest, UnpluggedBoxIsStoppedAndDropped) {
    auto a = Plug(u"a"), b = Plug(u"b");
    device_->Rescan();
    discovery_->plugged.erase(discovery_->plugged.begin());
    device_->Rescan();
    EXPECT_TRUE(a->stopped);
    ASSERT_EQ(device_->Boxes().size(), 1u);
    EXPECT_EQ(device_->Boxes()[0], b);
    // A reader of the dropped box that still hands in a frame is released, not served.
    std::atomic<bool> returned{false};
    bool accepted = true;
    std::thread reader([&] {
        accepted = discovery_->sink(DeviceMessage{DeviceMessage::kFrame, a, {0xA5, 0x54, 5, 1, 0x55}});
        returned = true;
    });
    ASSERT_TRUE(Until([&] { return returned.load(); }));
    reader.join();
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(events_.prefixes.empty());
}

TEST_F(DeviceTest, UpgradeStreamsTheFileWithProgressAndEmptiesTheQueueFirst) {
    test::TempDir dir;
    const std::string file = dir.file("image.txt");
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            out << "A5" << (i % 16 < 10 ? char('0' + i % 16) : char('A' + i % 16 - 10)) << "0\r\n";
    }
    auto a = Plug(u"a");
    device_->Rescan();
    ASSERT_TRUE(device_->BeginUpgrade(file));
    ASSERT_TRUE(Until([&] { return a->Count() == 1; }));
    EXPECT_EQ(a->Frames()[0], (Bytes{0xA5, 0xB2, 4, 0x55}));

    Receive(a, {0xA5, 0xB9, 0x04, 0x55});
    Receive(a, {0xA5, 0xB9, 0x04, 0x55});  // a second "ready" while sending is ignored
    ASSERT_TRUE(Until([&] { return a->Count() == 201 && events_.progress.size() == 200; }));
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i)
        expected.push_back(i * 100 / 200);
    EXPECT_EQ(events_.progress, expected);
    EXPECT_EQ(a->Frames()[1], (Bytes{0xA5, 0x00}));
    EXPECT_EQ(a->Frames()[200], (Bytes{0xA5, 0x70}));

    Receive(a, {0xA5, 0xB8, 0x04, 0x55});  // failure: leave upgrade mode
    ASSERT_TRUE(Until([&] { return a->Count() == 202; }));
    EXPECT_EQ(a->Frames().back(), (Bytes{0xA5, 0xB0, 4, 0x55}));
    EXPECT_EQ(events_.statuses.back().substr(0, 13), u"抱歉，升级失败，请联系我们");
}

// A transfer cut off midway leaves no upgrade behind: a box that resets without a word is
// upgraded again when "开始升级" is pressed again, and a box that goes away ends the upgrade with
// the failure message, so the next attempt works once it is back.
TEST_F(DeviceTest, AnUpgradeCutOffMidwayCanBeStartedAgain) {
    test::TempDir dir;
    const std::string file = dir.file("image.txt");
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 20; ++i) {
            char line[16];
            std::snprintf(line, sizeof line, "A5%02X\r\n", i);
            out << line;
        }
    }
    auto a = Plug(u"a");
    device_->Rescan();
    size_t expected = 0;
    // Asks for upgrade mode, the box is ready, the 20 lines go out.
    auto transfer = [&] {
        ASSERT_TRUE(device_->BeginUpgrade(file));
        // The box answers the request once it has it: the first image line drops whatever is
        // still queued, so an answer that overtook the request would drop the request itself.
        ASSERT_TRUE(Until([&] { return a->Count() == expected + 1; }))
            << a->Count() << " of " << expected + 1;
        Receive(a, {0xA5, 0xB9, 0x04, 0x55});
        expected += 21;
        ASSERT_TRUE(Until([&] { return a->Count() == expected; })) << a->Count() << " of " << expected;
        EXPECT_EQ(a->Frames().back(), (Bytes{0xA5, 0x13}));
    };
    transfer();
    ASSERT_TRUE(device_->Upgrading());
    transfer();  // the box reset and never answered; the user starts again

    discovery_->plugged.clear();
    device_->Rescan();
    EXPECT_FALSE(device_->Upgrading());
    ASSERT_FALSE(events_.statuses.empty());
    EXPECT_EQ(events_.statuses.back().substr(0, 13), u"抱歉，升级失败，请联系我们");
    discovery_->plugged.push_back(a);
    device_->Rescan();
    transfer();
}

TEST_F(DeviceTest, FirstUpgradeLineDropsWhatIsStillQueued) {
    auto a = Plug(u"a");
    device_->Rescan();
    const Bytes slow{0xA5, 0x01, 4, 0x55}, stale{0xA5, 0x02, 4, 0x55}, line{0x12, 0x34};
    device_->Enqueue(a, slow, 0, -1, 300);  // holds the send thread for a while
    for (int i = 0; i < 5; ++i)
        device_->Enqueue(a, stale);
    device_->Enqueue(a, line, 2, 0);
    ASSERT_TRUE(Until([&] {
        const auto f = a->Frames();
        return !f.empty() && f.back() == line;
    }));
    for (const auto& f : a->Frames())
        EXPECT_NE(f, stale);
}

TEST_F(DeviceTest, AnUrgentFrameGoesAheadOfWhatIsQueuedButNotIntoATransfer) {
    auto a = Plug(u"a");
    device_->Rescan();
    const Bytes slow{0xA5, 0x01, 4, 0x55}, queued{0xA5, 0x02, 4, 0x55}, chunk{0x12, 0x34};
    // Where each frame went out; the slow frame may or may not have left the queue when the
    // urgent one comes, so only what stays queued has a fixed place.
    auto sentOrder = [&](size_t from) {
        const std::vector<Bytes> all = a->Frames();
        std::vector<Bytes> out;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i] != slow)
                out.push_back(all[i]);
        }
        return out;
    };
    device_->Enqueue(a, slow, 0, -1, 300);  // holds the send thread while the rest is queued
    device_->Enqueue(a, queued);
    device_->Enqueue(a, queued);
    ASSERT_TRUE(device_->EnqueueFirst(a, kHangUp));
    ASSERT_TRUE(Until([&] { return a->Count() == 4; }));
    EXPECT_EQ(sentOrder(0), (std::vector<Bytes>{kHangUp, queued, queued}));

    // Lines of an upgrade transfer stay together: the frame goes before or after them, never
    // between two of them, and still ahead of the frames queued behind them.
    device_->Enqueue(a, slow, 0, -1, 300);
    device_->Enqueue(a, chunk, 3, 1);
    device_->Enqueue(a, chunk, 3, 2);
    device_->Enqueue(a, queued);
    ASSERT_TRUE(device_->EnqueueFirst(a, kHangUp));
    ASSERT_TRUE(Until([&] { return a->Count() == 9; }));
    const std::vector<Bytes> order = sentOrder(4);
    EXPECT_TRUE(order == (std::vector<Bytes>{chunk, chunk, kHangUp, queued}) ||
                order == (std::vector<Bytes>{kHangUp, chunk, chunk, queued}));
    EXPECT_FALSE(device_->EnqueueFirst(nullptr, kHangUp));
}

TEST_F(DeviceTest, UpgradeFileWithAnOverlongLineIsRefusedBeforeAnythingIsSent) {
    test::TempDir dir;
    std::ofstream(dir.file("big.txt")) << std::string(130, 'A') << "\r\n";
    auto a = Plug(u"a");
    device_->Rescan();
    EXPECT_FALSE(device_->BeginUpgrade(dir.file("big.txt")));
    ASSERT_EQ(events_.statuses.size(), 1u);
    device_->Enqueue(a, kHangUp);
    ASSERT_TRUE(Until([&] { return a->Count() == 1; }));
    EXPECT_EQ(a->Frames()[0], kHangUp);  // the request for upgrade mode never went out
}

}  // namespace
}  // namespace tvk
