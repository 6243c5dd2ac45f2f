// The demo: a few calls at its start, then calls only when the user asks for one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/call_list.h"
#include "app/demo_box.h"
#include "app/demo_data.h"
#include "app/hub.h"
#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

class DemoScript : public testing::Test {
  protected:
    int Calls() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(commands_.begin(), commands_.end(), [](const std::string& c) {
            return c.rfind("incoming ", 0) == 0 || c.rfind("missed ", 0) == 0;
        }));
    }
    // Waits until `calls` calls have been played (false after a while).
    bool Until(int calls) {
        for (int i = 0; i < 500 && Calls() < calls; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Calls() >= calls;
    }
    std::vector<std::string> Commands() {
        std::lock_guard lock(mutex_);
        return commands_;
    }

    std::mutex mutex_;
    std::vector<std::string> commands_;
    DemoBox demo_{[this](const std::string& c) {
                      std::lock_guard lock(mutex_);
                      commands_.push_back(c);
                  },
                  0.0};
};

TEST_F(DemoScript, AFewCallsAtTheStartThenOnlyOnRequest) {
    ASSERT_TRUE(demo_.Start());
    ASSERT_TRUE(Until(kDemoCallsAtStart));
    // Without pauses, a script that went on by itself would have played many more by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Calls(), kDemoCallsAtStart);
    const std::vector<std::string> start = Commands();
    EXPECT_EQ(start.front(), "hello 1");
    EXPECT_EQ(start[1], "incoming 013912345678");
    EXPECT_EQ(start.back(), "missed 013800138000");
    EXPECT_NE(std::find(start.begin(), start.end(), "recstart"), start.end());

    demo_.PlayAnotherCall();
    demo_.PlayAnotherCall();
    ASSERT_TRUE(Until(kDemoCallsAtStart + 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Calls(), kDemoCallsAtStart + 2);
    EXPECT_EQ(Commands().back(), "hangup");
}

TEST_F(DemoScript, EndsWhileWaitingForARequest) {
    ASSERT_TRUE(demo_.Start());
    ASSERT_TRUE(Until(kDemoCallsAtStart));
    // The destructor ends the waiting script (the test would hang otherwise).
}

// A new demo folder gets a small book, messages, notes (one reminder to come) and a call list
// the call-list page loads; a restart adds nothing twice.
class DemoData : public test::HubFixture {};

TEST_F(DemoData, ANewDemoFolderIsFilledOnce) {
    const AppFolders folders = AppFolders::Make(docs_, install_);
    ASSERT_TRUE(FillDemoData(hub_->Db(), hub_->Ini(), folders));
    const int contacts = static_cast<int>(hub_->Db().Contacts().List().size());
    EXPECT_GE(contacts, 5);
    EXPECT_GE(hub_->Db().Sms().List().size(), 3u);
    EXPECT_GE(hub_->Db().Notes().List().notes.size(), 3u);
    EXPECT_EQ(hub_->Db().Notes().ReminderTimes().size(), 1u);

    const std::u16string file = hub_->Ini().GetValue(u"selection_tempcontacts", u"key_file");
    EXPECT_EQ(file, U16(folders.root + kDemoCallListName));
    CallListError error;
    auto list = ReadCallList(U8(file), CallListColumns{0, 1, 2}, &error);
    ASSERT_TRUE(list.ok()) << error.detail;
    ASSERT_GE(list->size(), 5u);
    EXPECT_EQ((*list)[1].name, u"孙丽");
    EXPECT_EQ((*list)[1].number, u"13512345678");
    EXPECT_EQ((*list)[1].remark, u"意向客户，下午联系");

    EXPECT_FALSE(FillDemoData(hub_->Db(), hub_->Ini(), folders));
    EXPECT_EQ(static_cast<int>(hub_->Db().Contacts().List().size()), contacts);
}

}  // namespace
}  // namespace tvk
