/*
 * Tests converting raw box bytes to signed 16-bit samples. The source picks the rule: source 3
 * (kHidAudioSource) reads little-endian byte pairs less 0x1000, and any other source maps each
 * byte b to (b - 128) * 256. ToSamples returns a new vector, AppendSamples extends an existing
 * one, and SampleRateOfSource gives the rate for each source.
 */
#include "call/sample_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvk {
namespace {

struct ConversionCase {
    const char* name;
    int source;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
};

// Each case lists the bytes, the source and the exact samples expected.
const ConversionCase kConversions[] = {
    // HID boxes (source 3): little-endian pairs less 0x1000, wrapping at 16 bits.
    {"hid zero line", 3, {0x00, 0x10}, {0}},
    {"hid 0x0000 wraps below", 3, {0x00, 0x00}, {-4096}},
    {"hid low byte first", 3, {0x34, 0x12}, {0x0234}},
    {"hid top wraps to negative", 3, {0xFF, 0x8F}, {0x7FFF}},
    {"hid 0x9000 -> most negative", 3, {0x00, 0x90}, {-32768}},
    {"hid 0xFFFF", 3, {0xFF, 0xFF}, {static_cast<int16_t>(0xEFFF)}},
    {"hid 0x0FFF -> -1", 3, {0xFF, 0x0F}, {-1}},
    {"hid odd last byte has high byte 0", 3, {0x00, 0x10, 0x05}, {0, 0x0005 - 0x1000}},
    {"hid single byte", 3, {0x80}, {0x0080 - 0x1000}},
    {"hid empty", 3, {}, {}},
    // Serial boxes (any other source): (b - 128) * 256.
    {"serial zero line", 2, {0x80}, {0}},
    {"serial 0x00", 2, {0x00}, {-32768}},
    {"serial 0xFF", 2, {0xFF}, {32512}},
    {"serial one step", 2, {0x81, 0x7F}, {256, -256}},
    {"serial odd length keeps every byte", 2, {0x80, 0x00, 0xFF}, {0, -32768, 32512}},
    {"source 0 is serial too", 0, {0x00, 0x10}, {-32768, (0x10 - 128) * 256}},
    {"serial empty", 2, {}, {}},
};

TEST(SampleConvert, ExactValuesPerSource) {
    for (const auto& c : kConversions) {
        EXPECT_EQ(ToSamples(c.bytes, c.source), c.samples) << c.name;
    }
}

TEST(SampleConvert, AppendsAfterWhatTheBufferHolds) {
    // The existing 7 must stay at the front, and calls with different sources can append to the
    // same buffer.
    std::vector<int16_t> out{7};
    AppendSamples(std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00}, kHidAudioSource, out);
    AppendSamples(std::vector<uint8_t>{0xFF}, 2, out);
    EXPECT_EQ(out, (std::vector<int16_t>{7, 0, -4096, 32512}));
}

TEST(SampleConvert, SampleCountIsHalfTheBytesRoundedUpForHid) {
    for (const size_t length : {size_t{2047}, size_t{2048}, size_t{2049}}) {
        const std::vector<uint8_t> bytes(length, 0x10);
        // 2047 bytes give 1024 HID samples, and 2047 serial samples.
        EXPECT_EQ(ToSamples(bytes, kHidAudioSource).size(), (length + 1) / 2) << length;
        EXPECT_EQ(ToSamples(bytes, 2).size(), length) << length;
    }
}

TEST(SampleConvert, RateFollowsTheSource) {
    EXPECT_EQ(SampleRateOfSource(3), 22050);
    EXPECT_EQ(SampleRateOfSource(2), 16000);
    EXPECT_EQ(SampleRateOfSource(0), 16000);
}

}  // namespace
}  // namespace tvk
