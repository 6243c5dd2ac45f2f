#pragma once
// Local time is Beijing time (UTC+8, no daylight saving) during a test, whatever the machine's
// zone, so local-time texts can be compared exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tvk::test {

class BeijingTimeTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
    // 2016-12-28 09:05:07 in Beijing.
    static constexpr std::time_t kSample = 1482887107;
};

}  // namespace tvk::test
