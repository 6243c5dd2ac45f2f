#pragma once
// The cloud account flows of a hub against a service that is a socket answering what each test
// queues (support/raw_http_server.h); the account window is the headless one. Every flow that
// ends is recorded, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/cloud_account.h"
#include "common/text.h"
#include "support/hub_fixture.h"
#include "support/raw_http_server.h"

namespace tvk::test {

inline constexpr const char* kLoginReply =
    R"({"code":1,"msg":"ok","data":{"id":42,"phone":"13800138000","email":"","nick_name":"张三"}})";

class CloudFlows : public HubFixture {
  protected:
    void SetUp() override {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        HubFixture::SetUp();
        hub_->Ini().SetValue(u"cloud", u"url", U16(server_.base()));
        cloud().SetFlowObserver([this](CloudFlow flow, bool ok) { ended_.push_back({flow, ok}); });
    }
    CloudAccount& cloud() { return hub_->Cloud(); }
    HeadlessCloudScreen& screen() { return shell_.cloud(); }
    // Runs the loop until `count` flows have ended.
    bool WaitFlows(size_t count) {
        return Until([&] { return ended_.size() >= count; });
    }
    void LogIn(bool remember = false) {
        server_.QueueJson(kLoginReply);
        cloud().OpenAccountWindow(AccountPanel::kLogin);
        cloud().Login({u"13800138000", u"secret1", remember, false});
        ASSERT_TRUE(WaitFlows(ended_.size() + 1));
        ASSERT_EQ(ended_.back().second, true);
    }
    std::vector<std::u16string> Notices() const { return shell_.notices(); }

    RawHttpServer server_;
    std::vector<std::pair<CloudFlow, bool>> ended_;
};

}  // namespace tvk::test
