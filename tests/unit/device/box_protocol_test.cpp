/*
 * Tests the pure functions that decode box frames and build outgoing ones: caller ID, status and
 * echo events, prefix and area-code frames, dial frames, SMS chunks, and upgrade image files. In
 * every frame the helpers here build, the third byte (LEN) equals the frame's total length. The
 * cases check where that length is enforced: too-short digit runs, too-long strings and LEN values
 * past the frame's end are all refused.
 */
#include "device/box_protocol.h"

#include <gtest/gtest.h>

#include <fstream>

#include "device/firmware_image.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

using Bytes = std::vector<uint8_t>;

// Caller-ID frames as the box sends them: 8 bytes the program does not read, then the digits.
Bytes Fixed(const Bytes& digits, int len = -1) {
    // The header is 3 bytes, then 8 filler bytes, the digits and the final byte, so the total
    // length is 12 plus the digit count. A len argument overrides LEN to build frames whose length
    // is wrong.
    Bytes f{0xA5, 0x30, static_cast<uint8_t>(len < 0 ? 12 + digits.size() : len), 1, 2, 3, 4, 5, 6, 7, 8};
    f.insert(f.end(), digits.begin(), digits.end());
    f.push_back(0x55);
    return f;
}
// Three header bytes, n digits and a final byte give a total length, and LEN, of 4 + n. The digits
// cycle 0 to 9, so n = 3 gives the text "012".
Bytes Phone(size_t n) {
    Bytes f{0xA5, 0x34, static_cast<uint8_t>(4 + n)};
    for (size_t i = 0; i < n; ++i)
        f.push_back(static_cast<uint8_t>(i % 10));
    f.push_back(0x55);
    return f;
}

struct DecodeCase {
    const char* what;
    Bytes frame;
    BoxEvent::Kind kind;
    std::u16string text;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

// Each case asserts both the kind and the text; ignored frames must also decode to empty text.
TEST_P(Decode, FrameMeansWhatTheBoxSays) {
    const auto& c = GetParam();
    const BoxEvent e = DecodeFrame(c.frame);
    EXPECT_EQ(e.kind, c.kind) << c.what;
    EXPECT_EQ(e.text, c.text) << c.what;
}

// Phone(19) has LEN 23 and is accepted, while Phone(20) has LEN 24 and is dropped. Two- and
// three-digit callers and missed calls show the short limit the same way: a missed call needs at
// least 3 digits.
INSTANTIATE_TEST_SUITE_P(
    Events, Decode,
    testing::Values(
        DecodeCase{"fixed-line caller", Fixed({0, 1, 3, 9, 1, 2, 3, 4, 5, 6, 7, 8}), BoxEvent::kIncomingFixed,
                   u"013912345678"},
        DecodeCase{"digit byte 0x0B reads as 11", Fixed({0x31, 0x0B, 0x32}), BoxEvent::kIncomingFixed,
                   u"1112"},
        DecodeCase{"phone caller, 2 digits dropped", Phone(2), BoxEvent::kIgnored, u""},
        DecodeCase{"phone caller, 3 digits accepted", Phone(3), BoxEvent::kIncomingPhone, u"012"},
        DecodeCase{"phone caller, LEN 23 accepted", Phone(19), BoxEvent::kIncomingPhone,
                   u"0123456789012345678"},
        DecodeCase{"phone caller, LEN 24 dropped", Phone(20), BoxEvent::kIgnored, u""},
        DecodeCase{"LEN larger than the frame", Fixed({1, 2, 3}, 40), BoxEvent::kIgnored, u""},
        DecodeCase{"missed call", Bytes{0xA5, 0x32, 15, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0x55},
                   BoxEvent::kMissed, u"123"},
        DecodeCase{"missed call LEN 14 dropped", Bytes{0xA5, 0x32, 14, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0x55},
                   BoxEvent::kIgnored, u""},
        DecodeCase{"prefix echo 0 means empty", Bytes{0xA5, 0x54, 5, 0, 0x55}, BoxEvent::kPrefixStored, u""},
        DecodeCase{"prefix echo 9", Bytes{0xA5, 0x54, 5, 9, 0x55}, BoxEvent::kPrefixStored, u"9"},
        DecodeCase{"prefix echo of six digits dropped", Bytes{0xA5, 0x54, 10, 1, 2, 3, 4, 5, 6, 0x55},
                   BoxEvent::kIgnored, u""},
        DecodeCase{"area code echo of one byte clears", Bytes{0xA5, 0x64, 5, 7, 0x55},
                   BoxEvent::kAreaCodeStored, u""},
        DecodeCase{"area code echo", Bytes{0xA5, 0x64, 7, 0, 1, 0, 0x55}, BoxEvent::kAreaCodeStored, u"010"},
        DecodeCase{"version", Bytes{0xA5, 0x91, 8, 'V', '1', '.', '2', 0x55}, BoxEvent::kFirmwareVersion,
                   u"V1.2"},
        DecodeCase{"version LEN 4 dropped", Bytes{0xA5, 0x91, 4, 0x55}, BoxEvent::kIgnored, u""},
        DecodeCase{"hang-up 14", Bytes{0xA5, 0x14, 4, 0x55}, BoxEvent::kHangUp, u""},
        DecodeCase{"hang-up 19", Bytes{0xA5, 0x19, 4, 0x55}, BoxEvent::kHangUp, u""},
        DecodeCase{"frame starting 0A ignored", Bytes{0x0A, 0x14, 4, 0x55}, BoxEvent::kIgnored, u""},
        DecodeCase{"unknown code", Bytes{0xA5, 0x77, 4, 0x55}, BoxEvent::kIgnored, u""}));

// The hello frame's fourth byte comes back as status, not as text.
TEST(DecodeHello, CarriesTheStatusByte) {
    const BoxEvent e = DecodeFrame(Bytes{0xA5, 0x82, 0x05, 0x05, 0x55});
    EXPECT_EQ(e.kind, BoxEvent::kHello);
    EXPECT_EQ(e.status, 5);
}

TEST(BoxStringFrame, LengthRules) {
    // An empty string is sent as a single 0x00 byte with LEN 5. Otherwise LEN is 4 plus the string
    // length, so 10 characters give 14. At 11 characters no frame is built at all.
    EXPECT_EQ(BoxStringFrame(kCmdSetPrefix, ""), (Bytes{0xA5, 0x50, 0x05, 0x00, 0x55}));
    EXPECT_EQ(BoxStringFrame(kCmdSetAreaCode, "010"), (Bytes{0xA5, 0x60, 7, '0', '1', '0', 0x55}));
    EXPECT_EQ(BoxStringFrame(kCmdSetPrefix, "0123456789").at(2), 14);
    EXPECT_TRUE(BoxStringFrame(kCmdSetPrefix, "01234567890").empty());
    EXPECT_EQ(ShortCommand(kCmdHangUp), (Bytes{0xA5, 0x11, 0x04, 0x55}));
}

TEST(DialFrames, FixedLineAndPhoneHeaders) {
    // The fixed-line frame carries one flag byte before the digits: 0x31 when the flag is true,
    // 0x30 when it is false. So 27 digits give 4 + 1 + 27 = 32 bytes, and 28 are refused.
    EXPECT_EQ(FixedDialFrame(u"0123", true), (Bytes{0xA5, 0xFF, 9, 0x31, '0', '1', '2', '3', 0x55}));
    EXPECT_EQ(FixedDialFrame(u"123", false)[3], 0x30);
    EXPECT_EQ(FixedDialFrame(std::u16string(27, u'1'), false).size(), 32u);
    EXPECT_TRUE(FixedDialFrame(std::u16string(28, u'1'), false).empty());
    // The phone frame has no flag byte. The bools change the first two header bytes instead, and
    // when both are set the second byte becomes 0xF1.
    EXPECT_EQ(PhoneDialFrame(u"123", false, false), (Bytes{0xA5, 0xFF, 7, '1', '2', '3', 0x55}));
    EXPECT_EQ(PhoneDialFrame(u"123", true, false)[0], 0xA6);
    EXPECT_EQ(PhoneDialFrame(u"123", true, false)[1], 0x03);
    EXPECT_EQ(PhoneDialFrame(u"123", true, true)[1], 0xF1);  // the phone link wins
    // 17 characters plus 4 gives 21, so the plus sign, spaces and dashes are all sent as they are.
    EXPECT_EQ(PhoneDialFrame(u"+86 138-0013-8000", false, false).size(), 21u);
}

TEST(SmsChunks, FiveUnitsPerChunkAsLowerCaseHex) {
    const auto hi = SmsChunks(u"Hi", false);
    ASSERT_EQ(hi.size(), 1u);
    // The bytes after the 4-byte header are ASCII hex text: four lower-case digits per UTF-16
    // unit.
    const std::string hiHex(hi[0].begin() + 4, hi[0].end());
    EXPECT_EQ((Bytes{hi[0].begin(), hi[0].begin() + 4}), (Bytes{0xA6, 0x02, 0x02, 0x0C}));
    EXPECT_EQ(hiHex, "00480069");

    // Six units at five per chunk give two chunks. The first holds 5 × 4 = 20 hex characters plus
    // the header, 24. The second holds one unit, 4 + 4 = 8, and is marked last with 0x02.
    const auto six = SmsChunks(u"你好abcd", true);
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[0][1], 0x01);  // a number
    EXPECT_EQ(six[0][2], 0x01);  // not the last part
    EXPECT_EQ(six[0][3], 24);
    EXPECT_EQ(std::string(six[0].begin() + 4, six[0].end()), "4f60597d006100620063");
    EXPECT_EQ(six[1][2], 0x02);
    EXPECT_EQ(six[1][3], 8);
    EXPECT_TRUE(SmsChunks(u"", false).empty());
}

TEST(UpgradeImage, DecodesLinesAndRefusesWhatCannotBeSent) {
    test::TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        return dir.file(name);
    };
    // Hex is read in either case, and CRLF line ends are accepted.
    auto ok = ReadUpgradeImage(write("ok.txt", "A5B2\r\na5b2\nFF"));
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(*ok, (std::vector<Bytes>{{0xA5, 0xB2}, {0xA5, 0xB2}, {0xFF}}));  // the lone LF is ignored

    EXPECT_TRUE(ReadUpgradeImage(write("64.txt", std::string(128, 'A') + "\r\n")).ok());
    auto tooLong = ReadUpgradeImage(write("65.txt", "00\r\n" + std::string(130, 'A') + "\r\n"));
    ASSERT_FALSE(tooLong.ok());
    EXPECT_NE(tooLong.error().find("line 2"), std::string::npos);
    EXPECT_FALSE(ReadUpgradeImage(write("bad.txt", "A5ZZ\r\n")).ok());
    EXPECT_FALSE(ReadUpgradeImage(dir.file("missing.txt")).ok());
}

}  // namespace
}  // namespace tvk
