#include "mgmt/mgmt_command.h"

#include <gtest/gtest.h>

#include <string>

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

TEST_P(ParseTable, TypeAndText) {
    const ParseCase& c = GetParam();
    const auto command = ParseMgmtCommand(c.chunk);
    ASSERT_EQ(command.has_value(), c.parsed);
    if (!command)
        return;
    EXPECT_EQ(command->type, c.type);
    EXPECT_EQ(command->text, c.text);
}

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

TEST(HandleMgmtCommand, OtherTypesAskNothingAndAnswerNothing) {
    test::LinkHost host;
    int answers = 0;
    for (int32_t type : {0, 1, 2, 3, 256, 4095, 4100, -4096}) {
        HandleMgmtCommand({type, "123"}, host, [&](const std::string&) { ++answers; });
    }
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(host.Queries(), 0);
    EXPECT_TRUE(host.Requests().empty());
}

}  // namespace
}  // namespace tvk
