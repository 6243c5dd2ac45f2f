// The HID report layout: what hidraw hands us, restored to the box's 65-byte report, and the frame
// a report carries.
#include <gtest/gtest.h>

#include <vector>

#include "device/hid_device.h"
#include "platform/hid_io.h"

namespace tvk {
namespace {

using Bytes = std::vector<uint8_t>;

// Goes through RestoreReportLayout so that the frame tests see the same 65-byte report that a
// hidraw read is turned into.
HidReport ReportWith(const Bytes& frameBytes) {
    // A report as hidraw delivers it: 64 bytes, no report ID.
    Bytes read(64, 0);
    std::copy(frameBytes.begin(), frameBytes.end(), read.begin());
    return RestoreReportLayout(read);
}

// Each read byte moves one place right, behind report ID 0: read[i] lands in r[i + 1], so the
// 64-byte read fills indices 1 to 64.
TEST(HidReportLayout, PutsReportIdZeroBeforeTheBytesRead) {
    Bytes read(64);
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = static_cast<uint8_t>(i + 1);
    const HidReport r = RestoreReportLayout(read);
    EXPECT_EQ(r[0], 0);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(r[i + 1], i + 1) << i;
}

// A 70-byte read keeps only its first 64 bytes, so cut[64] is read[63], a 0x77 filler byte.
TEST(HidReportLayout, ShortReadsArePaddedAndLongOnesCut) {
    const HidReport shortRead = RestoreReportLayout(Bytes{0xA5, 0x14, 0x04, 0x55});
    EXPECT_EQ(Bytes(shortRead.begin(), shortRead.begin() + 5), (Bytes{0, 0xA5, 0x14, 0x04, 0x55}));
    EXPECT_TRUE(std::all_of(shortRead.begin() + 5, shortRead.end(), [](uint8_t b) { return b == 0; }));

    Bytes longRead(70, 0x77);
    longRead[0] = 0xA5;
    const HidReport cut = RestoreReportLayout(longRead);
    EXPECT_EQ(cut[0], 0);
    EXPECT_EQ(cut[1], 0xA5);
    EXPECT_EQ(cut[64], 0x77);
}

struct FrameCase {
    const char* name;
    Bytes reportData;  // the 64 bytes after the report ID (zero-padded)
    Bytes frame;
};

// LEN counts the whole frame: A5 82 05 gives five bytes and leaves the trailing 0x99 behind. For
// A6 01 02 05, the third byte 02 would cut too short, while the fourth byte 05 yields all five.
TEST(HidReportFrame, TakesItsLengthFromTheLenByte) {
    const std::vector<FrameCase> cases = {
        {"A5 frame: LEN is its third byte",
         {0xA5, 0x82, 0x05, 0x03, 0x55, 0x99},
         {0xA5, 0x82, 0x05, 0x03, 0x55}},
        {"A6 frame: LEN is its fourth byte",
         {0xA6, 0x03, 0x01, 0x06, 0x07, 0x55, 0x99},
         {0xA6, 0x03, 0x01, 0x06, 0x07, 0x55}},
        {"A6 frame is not cut at its third byte",
         {0xA6, 0x01, 0x02, 0x05, 0x55},
         {0xA6, 0x01, 0x02, 0x05, 0x55}},
        {"zero length gives nothing", {0xA5, 0x82, 0x00, 0x03, 0x55}, {}},
        {"an all-zero report gives nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameFromHidReport(ReportWith(c.reportData)), c.frame) << c.name;
}

// Both 0xFF and 0xC8 (200) exceed the 64 data bytes, so the frame stops at the report's end.
TEST(HidReportFrame, ClampsTheLengthToTheReport) {
    Bytes data(64, 0x42);
    data[0] = 0xA5;
    data[2] = 0xFF;  // claims 255 bytes
    const Bytes frame = FrameFromHidReport(ReportWith(data));
    EXPECT_EQ(frame, data);  // all 64 bytes, nothing from beyond the report

    data[0] = 0xA6;
    data[2] = 0x04;
    data[3] = 0xC8;
    EXPECT_EQ(FrameFromHidReport(ReportWith(data)).size(), 64u);
}

// The 0xEE fill shows that every byte past the frame is rewritten with zero; 64 bytes fit exactly,
// ending at r[64], and 65 are refused.
TEST(HidReportOut, ReportIdZeroThenTheDataThenZeros) {
    HidReport r;
    r.fill(0xEE);
    ASSERT_TRUE(BuildHidReport(Bytes{0xA5, 0x83, 0x04, 0x55}, r));
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 5), (Bytes{0x00, 0xA5, 0x83, 0x04, 0x55}));
    EXPECT_TRUE(std::all_of(r.begin() + 5, r.end(), [](uint8_t b) { return b == 0; }));

    EXPECT_TRUE(BuildHidReport(Bytes(64, 0x31), r));
    EXPECT_EQ(r[64], 0x31);
    EXPECT_FALSE(BuildHidReport(Bytes(65, 0x31), r));
}

}  // namespace
}  // namespace tvk
