#include "platform/mp3_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "call/mp3_recorder.h"
#include "call/sample_convert.h"
#include "call/wave_in.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "unit/call/test_audio.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts end notifications; tests wait on it with a bound so a lost notification fails.
class FinishCounter {
  public:
    Mp3Player::FinishedCallback Callback() {
        return [this](uint64_t playId) {
            std::lock_guard lock(mutex_);
            ++count_;
            lastId_ = playId;
            onTestThread_ = onTestThread_ || std::this_thread::get_id() == testThread_;
            changed_.notify_all();
        };
    }
    bool WaitForOne(std::chrono::milliseconds bound = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return count_ > 0; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    bool OnTestThread() {
        std::lock_guard lock(mutex_);
        return onTestThread_;
    }
    uint64_t LastId() {
        std::lock_guard lock(mutex_);
        return lastId_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    uint64_t lastId_ = 0;
    bool onTestThread_ = false;
    const std::thread::id testThread_ = std::this_thread::get_id();
};

class Mp3PlayerTest : public testing::Test {
  protected:
    // A recording of `seconds` made the way calls are recorded.
    std::string MakeRecording(const std::u16string& number, double seconds) {
        Mp3Recorder rec;
        const auto base = rec.Open(dir_.pathText(), 1482887107, number, kSerialSampleRate);
        EXPECT_TRUE(base.ok()) << base.error();
        rec.Write(test::SerialTone(seconds, kSerialSampleRate, 440), 2);
        const std::string path = rec.Path();
        rec.Close();
        return path;
    }
    static Mp3PlayerOptions NullOutput(double speed) {
        return {.nullOutputOnly = true, .nullOutputSpeed = speed};
    }

    test::TempDir dir_;
};

TEST_F(Mp3PlayerTest, PlaysToTheEndAndNotifiesOnceOnThePlaybackThread) {
    const std::string path = MakeRecording(u"1", 1.0);
    FinishCounter finished;
    Mp3Player player(finished.Callback(), NullOutput(20));
    const auto played = player.Play(path);
    ASSERT_TRUE(played.ok()) << played.error();
    ASSERT_TRUE(finished.WaitForOne());
    player.Stop();  // joins the finished thread; no second notification may come from it
    EXPECT_EQ(finished.Count(), 1);
    EXPECT_FALSE(finished.OnTestThread());
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(Mp3PlayerTest, NullOutputTakesAboutTheFileDurationAtItsSpeed) {
    // 2 s of audio at 4x: the end may not come before half a second (a lower bound only).
    const std::string path = MakeRecording(u"1", 2.0);
    FinishCounter finished;
    Mp3Player player(finished.Callback(), NullOutput(4));
    const auto start = Clock::now();
    ASSERT_TRUE(player.Play(path).ok());
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(finished.WaitForOne());
    EXPECT_GE(Clock::now() - start, 450ms);
    EXPECT_EQ(finished.Count(), 1);
}

TEST_F(Mp3PlayerTest, DefaultOutputOrItsFallbackReachesTheEnd) {
    // Tries PulseAudio/PipeWire and ALSA first; where there is no sound device (CI) this runs the
    // null-output fallback instead.
    const std::string path = MakeRecording(u"1", 0.3);
    FinishCounter finished;
    Mp3Player player(finished.Callback(), {.nullOutputOnly = false, .nullOutputSpeed = 10});
    ASSERT_TRUE(player.Play(path).ok());
    ASSERT_TRUE(finished.WaitForOne());
    player.Stop();
    EXPECT_EQ(finished.Count(), 1);
}

TEST_F(Mp3PlayerTest, TryingTheSoundOutputsLeavesAlsaUsable) {
    // Trying (and, without a sound card, failing) libout123's ALSA output loads and unloads its
    // module; ALSA must still work afterwards, down to reporting a capture device that fails.
    const std::string path = MakeRecording(u"1", 0.2);
    FinishCounter finished;
    Mp3Player player(finished.Callback(), {.nullOutputOnly = false, .nullOutputSpeed = 10});
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(player.Play(path).ok());
        player.Stop();
    }
    CWaveIn in("tvk_no_such_capture_device");
    EXPECT_FALSE(in.Start([](std::span<const uint8_t>) {}));
}

TEST_F(Mp3PlayerTest, UnplayableFilesGiveAReadableError) {
    FinishCounter finished;
    Mp3Player player(finished.Callback(), NullOutput(0));

    const std::string missing = dir_.file("missing.mp3");
    const auto result = player.Play(missing);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Cannot open " + missing + ": No such file or directory");

    // Long paths are cut to the error text limit, never inside a character.
    std::string deep = dir_.pathText() + "/";
    for (int i = 0; i < 30; ++i)
        deep += "录音";
    const auto longResult = player.Play(deep + ".mp3");
    ASSERT_FALSE(longResult.ok());
    EXPECT_LE(longResult.error().size(), Mp3Player::kMaxErrorText);
    EXPECT_EQ(longResult.error().rfind("Cannot open ", 0), 0u);
    EXPECT_EQ(U16(longResult.error()).find(u'\uFFFD'), std::u16string::npos) << longResult.error();

    const std::string empty = dir_.file("empty.mp3");
    std::ofstream(empty).close();
    const auto emptyResult = player.Play(empty);
    ASSERT_FALSE(emptyResult.ok());
    EXPECT_EQ(emptyResult.error().rfind("Cannot play " + empty + ": ", 0), 0u) << emptyResult.error();

    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(finished.Count(), 0);
}

TEST_F(Mp3PlayerTest, StopBeforeTheEndGivesNoNotification) {
    const std::string path = MakeRecording(u"1", 2.0);
    FinishCounter finished;
    {
        Mp3Player player(finished.Callback(), NullOutput(1));
        ASSERT_TRUE(player.Play(path).ok());
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(player.IsPlaying());
        player.Stop();
        EXPECT_FALSE(player.IsPlaying());
        // Destroying a playing player stops it the same way.
        ASSERT_TRUE(player.Play(path).ok());
    }
    EXPECT_EQ(finished.Count(), 0);
}

TEST_F(Mp3PlayerTest, SecondPlayStopsTheFirst) {
    const std::string longer = MakeRecording(u"1", 3.0);
    const std::string shorter = MakeRecording(u"2", 0.5);
    FinishCounter finished;
    Mp3Player player(finished.Callback(), NullOutput(3));
    const auto first = player.Play(longer);
    ASSERT_TRUE(first.ok());
    const auto second = player.Play(shorter);
    ASSERT_TRUE(second.ok());
    EXPECT_NE(*first, *second);
    ASSERT_TRUE(finished.WaitForOne());
    EXPECT_EQ(finished.LastId(), *second);  // the end names the playback it ends
    // Had the first kept playing, its end would come about 1 s after it started.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(finished.Count(), 1);
    EXPECT_FALSE(player.IsPlaying());
}

}  // namespace
}  // namespace tvk
