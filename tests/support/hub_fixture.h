#pragma once
// A hub (CMainWndUI) in a private documents folder, with the shipped data files, a headless
// shell and boxes that record what goes on the wire. Frames from a box are handed in the way a
// reader thread hands them: from another thread, waiting until the UI thread handled them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/headless_shell.h"
#include "app/hub.h"
#include "support/sql.h"
#include "support/temp_dir.h"
#include "support/wire_box.h"

namespace tvk::test {

class HubFixture : public testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TVK_NULL_AUDIO", "0", 1);  // recordings play silently, as fast as they decode
        docs_ = dir_.file("docs");
        install_ = dir_.file("install") + "/";
        std::filesystem::create_directories(install_ + "Data");
        std::filesystem::copy_file(TemplateDbPath(), install_ + "Data/db_dialer.db");
        std::filesystem::copy_file(LocationDbPath(), install_ + "Data/MoblieAreacode.db");
        auto discovery = std::make_unique<ListDiscovery>();
        discovery_ = discovery.get();
        hub_ = std::make_unique<CMainWndUI>(loop_, shell_, AppFolders::Make(docs_, install_),
                                            std::move(discovery));
        hub_->InitWindow();
        loop_.runPending();
    }
    void TearDown() override {
        hub_.reset();
        ::unsetenv("TVK_NULL_AUDIO");
    }

    std::shared_ptr<WireBox> Plug(std::u16string key, int status = 0, int kind = 1) {
        auto box = std::make_shared<WireBox>(std::move(key), kind);
        box->SetStatus(status);
        discovery_->plugged.push_back(box);
        hub_->Device().Rescan();
        return box;
    }
    void Deliver(const BoxPtr& box, int code, Bytes data) {
        std::atomic<bool> done{false};
        std::thread reader([&] {
            discovery_->sink(DeviceMessage{code, box, std::move(data)});
            done = true;
        });
        ASSERT_TRUE(loop_.runUntil([&] { return done.load(); }, std::chrono::seconds(10)));
        reader.join();
        // The sink posts what the message asks of the hub; a wait that saw `done` before the
        // loop took that task would leave it for later, so run it now.
        loop_.runPending();
    }
    void Receive(const BoxPtr& box, Bytes frame) { Deliver(box, DeviceMessage::kFrame, std::move(frame)); }
    // The box's echo that it stored the area code / outside-line prefix (digits as byte values).
    void StoreAreaCode(const BoxPtr& box, const std::string& digits) { Receive(box, Echo(0x64, digits)); }
    void StorePrefix(const BoxPtr& box, const std::string& digits) { Receive(box, Echo(0x54, digits)); }
    static Bytes Echo(uint8_t code, const std::string& digits) {
        Bytes f{0xA5, code, static_cast<uint8_t>(digits.size() + 4)};
        for (char c : digits)
            f.push_back(static_cast<uint8_t>(c - '0'));
        f.push_back(0x55);
        return f;
    }
    template <class Pred>
    bool Until(Pred pred, int seconds = 10) {
        return loop_.runUntil(pred, std::chrono::seconds(seconds));
    }
    // Waits until the box got `count` frames; returns them.
    std::vector<Bytes> WaitFrames(const std::shared_ptr<WireBox>& box, size_t count) {
        EXPECT_TRUE(Until([&] { return box->Count() >= count; })) << "only " << box->Count() << " frames";
        return box->Frames();
    }
    std::string Scalar(const std::string& sql) {
        return QueryScalar(docs_ + "/TovrilkaDialer/Data/db_dialer.db", sql);
    }
    HeadlessCallView& ViewOf(ICallBase* w) { return static_cast<HeadlessCallView&>(w->View()); }
    std::string RecFolder() const { return docs_ + "/TovrilkaDialer/Rec/"; }

    TempDir dir_;
    std::string docs_, install_;
    LoopMessageLoop loop_;
    HeadlessShell shell_;
    ListDiscovery* discovery_ = nullptr;
    std::unique_ptr<CMainWndUI> hub_;
};

}  // namespace tvk::test
