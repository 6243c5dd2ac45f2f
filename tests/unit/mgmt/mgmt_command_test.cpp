/*
 * Checks the management command layer without sockets. A chunk begins with a 4-byte little-endian
 * signed type, and its text runs up to the first zero byte. HandleMgmtCommand answers nothing for
 * the unhandled types shown. MgmtCommandReader gathers an SMS command (type 4098) over several
 * receives, keyed by the arrival time the test passes in. LinkPeerAddress normalizes the address
 * the link is allowed to match.
 */
#include "mgmt/mgmt_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "mgmt/mgmt_peer.h"
#include "unit/mgmt/link_host.h"

namespace tvk {
namespace {

struct ParseCase {
    const char* name;
    std::string chunk;
    bool parsed;
    int32_t type;
    std::string text;
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

// `parsed` is false only when the chunk is shorter than the four type bytes.
TEST_P(ParseTable, TypeAndText) {
    const ParseCase& c = GetParam();
    const auto command = ParseMgmtCommand(c.chunk);
    ASSERT_EQ(command.has_value(), c.parsed);
    if (!command)
        return;
    EXPECT_EQ(command->type, c.type);
    EXPECT_EQ(command->text, c.text);
}

// Bytes 03 10 00 00 read little-endian give 0x1003 = 4099, and FF FF FF FF read as signed gives
// -1. A zero byte ends the text, so a zero right after the type gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ParseTable,
    testing::Values(ParseCase{"Empty", "", false, 0, ""},
                    ParseCase{"ThreeBytes", std::string("\x00\x10\x00", 3), false, 0, ""},
                    ParseCase{"TypeOnly", std::string("\x00\x10\x00\x00", 4), true, 4096, ""},
                    ParseCase{"LittleEndian",
                              std::string("\x03\x10\x00\x00"
                                          "123",
                                          7),
                              true, 4099, "123"},
                    ParseCase{"Negative",
                              std::string("\xff\xff\xff\xff"
                                          "a",
                                          5),
                              true, -1, "a"},
                    ParseCase{"TextEndsAtZero",
                              std::string("\x00\x10\x00\x00"
                                          "12\0"
                                          "34",
                                          9),
                              true, 4096, "12"},
                    ParseCase{"LeadingZero",
                              std::string("\x00\x10\x00\x00\0"
                                          "12",
                                          7),
                              true, 4096, ""}),
    [](const testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

// Unhandled types are dropped before AnyBox is asked: no answer callback, no box query and no
// request reach the host.
TEST(HandleMgmtCommand, OtherTypesAskNothingAndAnswerNothing) {
    test::LinkHost host;
    int answers = 0;
    // The list includes 4095 and 4100 on either side of the handled commands, low values, 256 and
    // a negative type.
    for (int32_t type : {0, 1, 2, 3, 256, 4095, 4100, -4096}) {
        HandleMgmtCommand({type, "123"}, host, [&](const std::string&) { ++answers; });
    }
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(host.Queries(), 0);
    EXPECT_TRUE(host.Requests().empty());
}

// ---- commands that take more than one receive ----

std::string Le32(int32_t v) {
    // The cast to unsigned keeps the shifts well defined for negative values. For example, 4098 =
    // 0x1002 gives bytes 02 10 00 00.
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

struct Piece {
    std::string bytes;
    // Seconds after a fixed start. The reader gets the time as an argument, so staleness is tested
    // without waiting.
    int atSecond;  // when it arrives
};

struct GatherCase {
    const char* name;
    std::vector<Piece> pieces;
    // What each piece completes: "" for nothing, else "<type> <text>".
    std::vector<std::string> commands;
};

class GatherTable : public testing::TestWithParam<GatherCase> {};

// Feed returns a command only when the piece completes one; otherwise an empty entry is recorded
// for that piece.
TEST_P(GatherTable, CommandsAsTheyComplete) {
    const GatherCase& c = GetParam();
    MgmtCommandReader reader;
    // A default steady time point serves as the start; only the offsets from it matter.
    const auto start = std::chrono::steady_clock::time_point{};
    std::vector<std::string> got;
    for (const Piece& p : c.pieces) {
        const auto command = reader.Feed(p.bytes, start + std::chrono::seconds(p.atSecond));
        got.push_back(command ? std::to_string(command->type) + " " + command->text : "");
    }
    EXPECT_EQ(got, c.commands);
}

// The content holds a nested object, braces inside a string and escaped quotes. The text is
// therefore complete only at the closing brace of the outer object.
const std::string kSms = R"({"list":[{"phone":"13800138000"}],"content":"会议 {改期} \"三点\""})";

// The cases show these rules. Type 4098 waits until the object closes, and blanks before or after
// it are kept in the text. A zero byte ends the text at once, and text not starting with an object
// is returned as it stands. Other types return in one receive even when they start with "{". A new
// type header drops the unfinished SMS, so the trailing "]}" completes nothing. A piece six
// seconds after the start finds the SMS dropped, while one second is still in time. Text grown
// past the reader's size limit is dropped.
INSTANTIATE_TEST_SUITE_P(
    Pieces, GatherTable,
    testing::Values(
        GatherCase{"WholeSms", {{Le32(4098) + kSms, 0}}, {"4098 " + kSms}},
        GatherCase{"SmsInThreePieces",
                   {{Le32(4098) + kSms.substr(0, 10), 0}, {kSms.substr(10, 30), 0}, {kSms.substr(40), 1}},
                   {"", "", "4098 " + kSms}},
        GatherCase{"BlanksAroundTheObject",
                   {{Le32(4098) + " \n" + kSms.substr(0, 5), 0}, {kSms.substr(5) + " ", 0}},
                   {"", "4098  \n" + kSms + " "}},
        GatherCase{"ZeroByteEndsTheText",
                   {{Le32(4098) + "{\"list\":[" + std::string(1, '\0') + "junk", 0}},
                   {"4098 {\"list\":["}},
        GatherCase{"NotAnObjectIsNotGathered", {{Le32(4098) + "[1,2", 0}}, {"4098 [1,2"}},
        GatherCase{"OtherCommandsAreOneReceive", {{Le32(4096) + "{123", 0}}, {"4096 {123"}},
        GatherCase{"NewCommandDropsAnUnfinishedSms",
                   {{Le32(4098) + "{\"list\":[", 0}, {Le32(4099), 0}, {"]}", 0}},
                   {"", "4099 ", ""}},
        GatherCase{"StaleSmsIsDropped",
                   {{Le32(4098) + kSms.substr(0, 10), 0}, {kSms.substr(10), 6}, {Le32(4099), 6}},
                   {"", "", "4099 "}},
        GatherCase{"TooLongIsDropped",
                   {{Le32(4098) + "{\"content\":\"" + std::string(40000, 'a'), 0},
                    {std::string(40000, 'a'), 0},
                    {"\"}", 0},
                    {Le32(4099), 0}},
                   {"", "", "", "4099 "}}),
    [](const testing::TestParamInfo<GatherCase>& p) { return std::string(p.param.name); });

// ---- the management system's address ----

TEST(LinkPeerAddress, WhatTheLinkCanMatch) {
    // Blanks are trimmed, and an IPv4-mapped IPv6 address in dotted or hex form becomes dotted
    // IPv4. For the hex form, c0a8:0114 gives 192, 168, 1, 20, and the prefix is matched in any
    // case. Blank input gives an empty address rather than nullopt. Other IPv6 addresses,
    // incomplete or out-of-range IPv4 and host names give nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"192.168.1.20", "192.168.1.20"},
        {" 192.168.1.20\t", "192.168.1.20"},
        {"::ffff:192.168.1.20", "192.168.1.20"},
        {"::FFFF:c0a8:0114", "192.168.1.20"},
        {"", ""},
        {"  ", ""},
        {"::1", std::nullopt},
        {"2001:db8::5", std::nullopt},
        {"192.168.1", std::nullopt},
        {"300.1.1.1", std::nullopt},
        {"host.lan", std::nullopt}};
    // The input is printed on a failure.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LinkPeerAddress(text), expected) << text;
}

}  // namespace
}  // namespace tvk
