#include "call/wave_in.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tvk {
namespace {

using namespace std::chrono_literals;

// Counts the blocks a capture delivers and where they arrive.
class BlockCounter {
  public:
    auto Sink() {
        return [this](std::span<const uint8_t> block) {
            std::lock_guard lock(mutex_);
            ++blocks_;
            if (block.size() != CWaveIn::kBlockBytes)
                ++wrongSize_;
            if (std::this_thread::get_id() == testThread_)
                ++onTestThread_;
            changed_.notify_all();
        };
    }
    // Waits (bounded, so a broken capture fails instead of hanging) for `n` blocks.
    bool WaitFor(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return blocks_ >= n; });
    }
    int Blocks() {
        std::lock_guard lock(mutex_);
        return blocks_;
    }
    int WrongSize() {
        std::lock_guard lock(mutex_);
        return wrongSize_;
    }
    int OnTestThread() {
        std::lock_guard lock(mutex_);
        return onTestThread_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int blocks_ = 0, wrongSize_ = 0, onTestThread_ = 0;
    const std::thread::id testThread_ = std::this_thread::get_id();
};

bool CanOpenCapture(const char* device) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

TEST(CWaveIn, StartFailsCleanlyWithoutADevice) {
    BlockCounter counter;
    CWaveIn in("tvk_no_such_capture_device");
    EXPECT_FALSE(in.Start(counter.Sink()));
    EXPECT_FALSE(in.IsStarted());
    in.Stop();  // harmless after a failed start
    in.Stop();
    EXPECT_EQ(counter.Blocks(), 0);
}

// ALSA's "null" device is part of alsa-lib's own configuration: a real PCM that captures silence
// as fast as it is read, so the thread, the blocks and Stop run on any machine.
TEST(CWaveIn, DeliversWholeBlocksOnTheCaptureThreadUntilStopped) {
    if (!CanOpenCapture("null"))
        GTEST_SKIP() << "alsa-lib has no \"null\" device here";
    BlockCounter counter;
    CWaveIn in("null");
    ASSERT_TRUE(in.Start(counter.Sink()));
    EXPECT_TRUE(in.IsStarted());
    ASSERT_TRUE(counter.WaitFor(5));
    in.Stop();
    EXPECT_FALSE(in.IsStarted());
    const int atStop = counter.Blocks();
    EXPECT_EQ(counter.WrongSize(), 0);
    EXPECT_EQ(counter.OnTestThread(), 0);

    // Starting again works after a stop, and no block from the first run arrives late.
    BlockCounter second;
    ASSERT_TRUE(in.Start(second.Sink()));
    ASSERT_TRUE(second.WaitFor(2));
    in.Stop();
    EXPECT_EQ(counter.Blocks(), atStop);
}

TEST(CWaveIn, CapturesFromTheDefaultDeviceWhereThereIsOne) {
    if (!CanOpenCapture("default"))
        GTEST_SKIP() << "no sound capture device on this machine";
    BlockCounter counter;
    CWaveIn in;
    ASSERT_TRUE(in.Start(counter.Sink()));
    // 22050 Hz in 1024-frame blocks: about 21 a second.
    EXPECT_TRUE(counter.WaitFor(3));
    in.Stop();
    EXPECT_EQ(counter.WrongSize(), 0);
    EXPECT_EQ(counter.OnTestThread(), 0);
}

}  // namespace
}  // namespace tvk
