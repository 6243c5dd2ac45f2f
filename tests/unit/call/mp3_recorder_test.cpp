/*
 * Tests Mp3Recorder end to end: Open picks a name from the start time and the number in the given
 * folder, Write converts each block by its source and encodes it, and Close completes the file.
 * Write only counts between Open and Close, and a second Open or the destructor also closes the
 * file. Each recording is checked by decoding it with libmpg123 and comparing the sample count,
 * tone level and RMS with what was sent. The full-disk cases build the recorder with a file
 * factory that pretends the disk holds only a set number of bytes, and report write failures
 * through a handler.
 */
#include "call/mp3_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "call/sample_convert.h"
#include "common/text.h"
#include "support/beijing_time.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "unit/call/full_disk_file.h"
#include "unit/call/test_audio.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;
using test::DecodeMp3;

// 2016-12-28 09:05:07 in Beijing (UTC+8).
constexpr std::time_t kStart = 1482887107;

class Mp3RecorderTest : public test::BeijingTimeTest {
  protected:
    // Feeds `audio` to the recorder in the box's block size.
    static void Feed(Mp3Recorder& rec, std::span<const uint8_t> audio, int source, size_t block) {
        // The last block may be short: 3.0 s at 16000 Hz is 48000 bytes, which is 774 blocks of 62
        // bytes plus one block of 12.
        for (size_t at = 0; at < audio.size(); at += block)
            rec.Write(audio.subspan(at, std::min(block, audio.size() - at)), source);
    }
    // Sorted so the expected lists do not depend on directory order; byte order puts "139 (2).mp3"
    // before "139.mp3" because a space sorts below '.'.
    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A fresh folder for each test, so file listings see only that test's recordings.
    test::TempDir dir_;
};

struct RoundTrip {
    const char* name;
    int source;
    size_t block;  // bytes per Write, as the box delivers them
    // Length of the tone to send; the odd lengths leave a partial last block.
    double seconds;
};

// Serial boxes send at most 62 bytes at a time; HID capture hands over 2048-byte blocks. The
// lengths are not whole MP3 frames, so the last frames only reach the file through the flush.
const RoundTrip kRoundTrips[] = {
    {"serial 8-bit at 16000 Hz", 2, 62, 3.0},
    {"serial, odd length", 2, 62, 1.237},
    {"hid 16-bit at 22050 Hz", kHidAudioSource, 2048, 3.0},
    {"hid, odd length", kHidAudioSource, 2048, 2.111},
};

TEST_F(Mp3RecorderTest, RecordingDecodesToTheAudioSent) {
    constexpr double kToneHz = 440;
    for (const auto& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        // 22050 Hz for HID sources and 16000 Hz for the rest, as sample_convert_test checks.
        const int rate = SampleRateOfSource(c.source);
        const auto audio = c.source == kHidAudioSource ? test::HidTone(c.seconds, rate, kToneHz)
                                                       : test::SerialTone(c.seconds, rate, kToneHz);
        // HID sends two bytes per sample, serial one: 3.0 s at 22050 Hz is 132300 HID bytes and
        // 66150 samples.
        const size_t sent = c.source == kHidAudioSource ? audio.size() / 2 : audio.size();
        Mp3Recorder rec;
        const auto base = rec.Open(dir_.pathText(), kStart, u"13912345678", rate);
        ASSERT_TRUE(base.ok()) << base.error();
        Feed(rec, audio, c.source, c.block);
        // The path is kept so the finished file can still be decoded and removed once the recorder
        // is closed.
        const std::string path = rec.Path();
        rec.Close();
        EXPECT_FALSE(rec.IsOpen());

        const auto decoded = DecodeMp3(path);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.rate, rate);
        EXPECT_EQ(decoded.channels, 1);
        EXPECT_NEAR(decoded.Seconds(), c.seconds, 0.1);
        // The length tag written at Close lets the decoder drop the encoder's delay and padding.
        EXPECT_EQ(decoded.samples.size(), sent);
        // The tone comes back at the level sent, and nothing else is added to it.
        const double amplitude =
            c.source == kHidAudioSource ? test::kHidToneAmplitude : test::kSerialToneAmplitude;
        // Measured over the middle half only, so the first and last quarter of the recording stay
        // out of the figures.
        const size_t from = decoded.samples.size() / 4, to = decoded.samples.size() * 3 / 4;
        EXPECT_NEAR(test::ToneAmplitude(decoded.samples, from, to, kToneHz, rate), amplitude,
                    0.1 * amplitude);
        // A pure sine has an RMS of its peak over √2, for example 16256 / 1.414 ≈ 11495 for the
        // serial tone, so any added noise would push this above the bound.
        EXPECT_NEAR(test::Rms(decoded.samples, from, to), amplitude / std::sqrt(2.0), 0.1 * amplitude);
        // Every case uses the same start time and number, so a file left behind would make the
        // next Open pick a " (2)" name.
        fs::remove(path);
    }
}

TEST_F(Mp3RecorderTest, FileIsNamedAfterStartAndNumberInTheRecFolder) {
    Mp3Recorder rec;
    const auto base = rec.Open(dir_.pathText(), kStart, u"13912345678", kSerialSampleRate);
    ASSERT_TRUE(base.ok()) << base.error();
    // The returned base has no folder or extension; Path adds both.
    EXPECT_EQ(*base, u"2016-12-28 09-05-07 13912345678");
    EXPECT_EQ(rec.Path(), dir_.file("2016-12-28 09-05-07 13912345678.mp3"));
    EXPECT_TRUE(rec.IsOpen());
    EXPECT_EQ(rec.LastErrno(), 0);
    rec.Close();
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"2016-12-28 09-05-07 13912345678.mp3"});
}

TEST_F(Mp3RecorderTest, RecordingIsTheUsersAlone) {
    Mp3Recorder rec;
    ASSERT_TRUE(rec.Open(dir_.pathText(), kStart, u"13912345678", kSerialSampleRate).ok());
    // Masking with perms::all drops the non-permission bits, leaving just mode 0600.
    EXPECT_EQ(fs::status(rec.Path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Mp3RecorderTest, NumberCannotLeaveTheRecFolder) {
    // Separators and non-number characters are dropped, so "../../etc/x" leaves an empty number
    // and the name ends in a blank before ".mp3".
    const std::pair<std::u16string, std::string> cases[] = {
        {u"../../etc/x", "2016-12-28 09-05-07 .mp3"},
        {u"号码+86 139-1234", "2016-12-28 09-05-07 +86 139-1234.mp3"},
        {u"/tmp/139", "2016-12-28 09-05-07 139.mp3"},
    };
    for (const auto& [number, file] : cases) {
        Mp3Recorder rec;
        const auto base = rec.Open(dir_.pathText(), kStart, number, kSerialSampleRate);
        ASSERT_TRUE(base.ok()) << base.error();
        EXPECT_EQ(fs::path(rec.Path()).parent_path(), dir_.path()) << U8(number);
        EXPECT_EQ(fs::path(rec.Path()).filename().string(), file) << U8(number);
        rec.Close();
    }
}

TEST_F(Mp3RecorderTest, SameNumberInTheSameSecondGetsItsOwnCompleteFile) {
    const auto first = test::SerialTone(1.0, kSerialSampleRate, 300);
    const auto second = test::SerialTone(2.0, kSerialSampleRate, 600);
    const auto third = test::SerialTone(0.5, kSerialSampleRate, 900);
    Mp3Recorder a, b, c;
    ASSERT_TRUE(a.Open(dir_.pathText(), kStart, u"139", kSerialSampleRate).ok());
    Feed(a, first, 2, 62);
    // b starts while a is still recording, c after a has closed: neither may touch a's file.
    const auto baseB = b.Open(dir_.pathText(), kStart, u"139", kSerialSampleRate);
    ASSERT_TRUE(baseB.ok()) << baseB.error();
    EXPECT_EQ(*baseB, u"2016-12-28 09-05-07 139 (2)");
    Feed(b, second, 2, 62);
    a.Close();
    // c gets " (3)" even though a is closed, because a's file is still on disk.
    const auto baseC = c.Open(dir_.pathText(), kStart, u"139", kSerialSampleRate);
    ASSERT_TRUE(baseC.ok()) << baseC.error();
    EXPECT_EQ(*baseC, u"2016-12-28 09-05-07 139 (3)");
    Feed(c, third, 2, 62);
    b.Close();
    c.Close();

    EXPECT_EQ(FilesInFolder(),
              (std::vector<std::string>{"2016-12-28 09-05-07 139 (2).mp3", "2016-12-28 09-05-07 139 (3).mp3",
                                        "2016-12-28 09-05-07 139.mp3"}));
    // Serial audio is one byte per sample, so each file must decode to exactly its tone's byte
    // count.
    const std::pair<std::string, size_t> expected[] = {{"2016-12-28 09-05-07 139.mp3", first.size()},
                                                       {"2016-12-28 09-05-07 139 (2).mp3", second.size()},
                                                       {"2016-12-28 09-05-07 139 (3).mp3", third.size()}};
    for (const auto& [file, samples] : expected) {
        const auto decoded = DecodeMp3(dir_.file(file));
        ASSERT_TRUE(decoded.ok) << file << ": " << decoded.error;
        EXPECT_EQ(decoded.samples.size(), samples) << file;
    }
}

TEST_F(Mp3RecorderTest, OpenFailureCarriesErrno) {
    Mp3Recorder rec;
    // The folder does not exist, so making the file fails with ENOENT.
    const auto base = rec.Open(dir_.file("no such folder"), kStart, u"139", kSerialSampleRate);
    ASSERT_FALSE(base.ok());
    EXPECT_EQ(rec.LastErrno(), ENOENT);
    // The error text carries both the system message and the path that failed.
    EXPECT_NE(base.error().find("No such file or directory"), std::string::npos) << base.error();
    EXPECT_NE(base.error().find("no such folder"), std::string::npos) << base.error();
    EXPECT_FALSE(rec.IsOpen());

    // Impossible rates are refused before any file is made.
    for (const int rate : {0, -16000}) {
        // Rates of zero or below fail with EINVAL, and the check shows they leave no file behind.
        const auto badRate = rec.Open(dir_.pathText(), kStart, u"139", rate);
        ASSERT_FALSE(badRate.ok()) << rate;
        EXPECT_EQ(rec.LastErrno(), EINVAL) << rate;
    }
    EXPECT_TRUE(FilesInFolder().empty());

    // A later successful Open resets LastErrno to 0.
    ASSERT_TRUE(rec.Open(dir_.pathText(), kStart, u"139", kSerialSampleRate).ok());
    EXPECT_EQ(rec.LastErrno(), 0);
}

TEST_F(Mp3RecorderTest, WriteWithoutOpenFileOrDataIsDropped) {
    const auto audio = test::SerialTone(0.5, kSerialSampleRate, 440);
    Mp3Recorder rec;
    rec.Write(audio, 2);  // nothing open: dropped, nothing created
    EXPECT_FALSE(rec.IsOpen());
    EXPECT_TRUE(FilesInFolder().empty());

    ASSERT_TRUE(rec.Open(dir_.pathText(), kStart, u"139", kSerialSampleRate).ok());
    rec.Write({}, 2);  // empty block: dropped, the recording goes on
    rec.Write(audio, 2);
    const std::string path = rec.Path();
    rec.Close();
    // The size is taken after Close, so the later Write and Close must leave it unchanged.
    const auto size = fs::file_size(path);
    rec.Write(audio, 2);  // after Close: dropped, the file stays as it was
    rec.Close();          // a second Close changes nothing either
    EXPECT_EQ(fs::file_size(path), size);
    const auto decoded = DecodeMp3(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.samples.size(), audio.size());
}

TEST_F(Mp3RecorderTest, ReopeningOrDestroyingClosesTheFileComplete) {
    const auto audio = test::SerialTone(1.0, kSerialSampleRate, 440);
    std::string firstPath, secondPath;
    {
        Mp3Recorder rec;
        ASSERT_TRUE(rec.Open(dir_.pathText(), kStart, u"1", kSerialSampleRate).ok());
        Feed(rec, audio, 2, 62);
        firstPath = rec.Path();
        // Opening again while recording must complete the first file before starting the second.
        ASSERT_TRUE(rec.Open(dir_.pathText(), kStart, u"2", kSerialSampleRate).ok());
        Feed(rec, audio, 2, 62);
        secondPath = rec.Path();
    }
    for (const auto& path : {firstPath, secondPath}) {
        const auto decoded = DecodeMp3(path);
        ASSERT_TRUE(decoded.ok) << path << ": " << decoded.error;
        EXPECT_EQ(decoded.samples.size(), audio.size()) << path;
    }
}

// ---- a disk that fills up during a recording ----

struct FullDiskCase {
    const char* name;
    size_t capacity;  // bytes the disk takes
};

// The same fixture, run once for each disk capacity given below.
class FullDisk : public Mp3RecorderTest, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, WritingStopsOnceAndTheFileStaysPlayable) {
    test::FullDiskFile::Counts counts;
    // The factory's files hold only `capacity` bytes; counts records any append attempted after
    // the file was full.
    Mp3Recorder rec(test::FullDiskFile::Factory(GetParam().capacity, counts));
    int failures = 0;
    int failureErrno = 0;
    // Called on a failed write with the path and errno; the test counts the calls and keeps the
    // last errno.
    rec.SetWriteFailureHandler([&](const std::string&, int err) {
        ++failures;
        failureErrno = err;
    });
    ASSERT_TRUE(rec.Open(dir_.pathText(), kStart, u"13912345678", kSerialSampleRate).ok());
    const auto audio = test::SerialTone(10.0, kSerialSampleRate, 440);
    Feed(rec, audio, 2, 62);
    const std::string path = rec.Path();
    rec.Close();

    EXPECT_EQ(failures, 1);  // once, not once per block
    EXPECT_EQ(failureErrno, ENOSPC);
    EXPECT_EQ(counts.appendsAfterFull, 0u) << "the file was written to after it was full";
    const auto size = fs::file_size(path);
    // Nothing past the simulated capacity can have reached the file.
    EXPECT_LE(size, GetParam().capacity);
    const auto decoded = DecodeMp3(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // The file must hold some sound and be cut short: 10 s of tone cannot fit in at most 20000
    // bytes.
    EXPECT_GT(decoded.Seconds(), 0.1);
    EXPECT_LT(decoded.Seconds(), 10.0);
    // What was written is the start of the call, sound and all.
    EXPECT_NEAR(test::ToneAmplitude(decoded.samples, decoded.samples.size() / 4, decoded.samples.size() / 2,
                                    440, kSerialSampleRate),
                test::kSerialToneAmplitude, 0.1 * test::kSerialToneAmplitude);
}

// Capacities that run out after a few frames, about halfway through, and at a size that is not a
// whole block.
INSTANTIATE_TEST_SUITE_P(Capacities, FullDisk,
                         testing::Values(FullDiskCase{"AfterAFewFrames", 3000},
                                         FullDiskCase{"HalfWay", 20000},
                                         FullDiskCase{"OneByteShortOfABlock", 12345}),
                         [](const testing::TestParamInfo<FullDiskCase>& p) {
                             // The case name becomes the test's name suffix.
                             return std::string(p.param.name);
                         });

// The same with a disk that really fills: a small tmpfs, where the test may mount one.
TEST_F(Mp3RecorderTest, RealDiskThatFillsUp) {
    // A 64 KiB tmpfs mounted over the recording folder; Mount returns a reason when it cannot
    // mount, and the test is then skipped.
    test::SmallDisk disk;
    const std::string rec = dir_.file("rec");
    fs::create_directories(rec);
    if (auto why = disk.Mount(rec, 64 * 1024))
        GTEST_SKIP() << "no small disk for this test: " << *why;
    Mp3Recorder recorder;
    int failures = 0;
    recorder.SetWriteFailureHandler([&](const std::string&, int err) {
        ++failures;
        EXPECT_EQ(err, ENOSPC);
    });
    ASSERT_TRUE(recorder.Open(rec, kStart, u"13912345678", kSerialSampleRate).ok());
    // 30 s at 16000 Hz is 480000 samples, sent in 62-byte blocks.
    Feed(recorder, test::SerialTone(30.0, kSerialSampleRate, 440), 2, 62);
    const std::string path = recorder.Path();
    recorder.Close();
    EXPECT_EQ(failures, 1);
    const auto decoded = DecodeMp3(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // More than one second must fit before the disk fills, and the full 30 s must not.
    EXPECT_GT(decoded.Seconds(), 1.0);
    EXPECT_LT(decoded.Seconds(), 30.0);
}

}  // namespace
}  // namespace tvk
