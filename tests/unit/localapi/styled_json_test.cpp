#include "localapi/styled_json.h"

#include <gtest/gtest.h>
#include <json/value.h>

namespace tvk {
namespace {

TEST(StyledJson, IncomingCallFeedLayout) {
    Json::Value call;
    call["number"] = "01087654321";
    call["type"] = 1;
    Json::Value answer;
    answer["msg"] = "固话来电";
    answer["code"] = 0;
    answer["data"].append(call);
    EXPECT_EQ(StyledJson(answer),
              "{\n"
              "   \"code\" : 0,\n"
              "   \"data\" : [\n"
              "      {\n"
              "         \"number\" : \"01087654321\",\n"
              "         \"type\" : 1\n"
              "      }\n"
              "   ],\n"
              "   \"msg\" : \"固话来电\"\n"
              "}\n");
}

TEST(StyledJson, NullData) {
    Json::Value answer;
    answer["code"] = 0;
    answer["data"] = Json::Value();
    answer["msg"] = "无消息";
    EXPECT_EQ(StyledJson(answer), "{\n   \"code\" : 0,\n   \"data\" : null,\n   \"msg\" : \"无消息\"\n}\n");
}

TEST(StyledJson, TextsBeyondAsciiWrittenAsUtf8OtherEscapesKept) {
    Json::Value v;
    v["rpath"] = "/home/张三/Rec/a \"b\"\\c\t\x01😀.mp3";
    EXPECT_EQ(StyledJson(v), "{\n   \"rpath\" : \"/home/张三/Rec/a \\\"b\\\"\\\\c\\t\\u0001😀.mp3\"\n}\n");
}

struct EscapeCase {
    const char* in;
    const char* out;
};

class EscapeTable : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, NonAsciiEscapesBecomeUtf8) {
    EXPECT_EQ(Utf8FromJsonEscapes(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, EscapeTable,
    testing::Values(EscapeCase{R"("\u56fa\u8bdd")", "\"固话\""}, EscapeCase{R"("\u00e9")", "\"é\""},
                    EscapeCase{R"("\ud83d\ude00")", "\"😀\""}, EscapeCase{R"("\uD83D\uDE00")", "\"😀\""},
                    EscapeCase{R"("\ud83d")", "\"\xef\xbf\xbd\""},    // lone high surrogate
                    EscapeCase{R"("\ude00x")", "\"\xef\xbf\xbdx\""},  // lone low surrogate
                    EscapeCase{R"("\\u56fa")", R"("\\u56fa")"},       // an escaped backslash, then text
                    EscapeCase{R"("\u0041\u007f\n")", R"("\u0041\u007f\n")"},  // ASCII escapes stay
                    EscapeCase{R"("\u56f")", R"("\u56f")"},                    // too short
                    EscapeCase{"\\", "\\"}));

TEST(ActionAnswer, ExactLayout) {
    EXPECT_EQ(ActionAnswer(0, "挂机成功。"), "{\"code\":0, \"msg\":\"挂机成功。\"}");
    EXPECT_EQ(ActionAnswer(-1, "x"), "{\"code\":-1, \"msg\":\"x\"}");
    EXPECT_EQ(ActionAnswer(3, "a\"b\\c\n"), "{\"code\":3, \"msg\":\"a\\\"b\\\\c\\u000a\"}");
}

}  // namespace
}  // namespace tvk
