// The routes' answers over real sockets, with the recording host standing in for the hub.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "unit/localapi/server_fixture.h"

namespace tvk::test {
namespace {

// Percent-encodes every byte except ASCII letters and digits as %XX in upper-case hex. For
// example, "{" becomes "%7B", and encoded a second time it becomes "%257B" because "%" itself
// turns into "%25".
std::string UrlEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // isalnum gets the byte as an unsigned char, so bytes from 0x80 up are never passed to it
        // as negative values; they are encoded.
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[4];
            // Four chars hold the "%", two hex digits and the terminating NUL.
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Builds an SMS body with the given number of recipients. The numbers differ only in the last
// digit, i % 10, so lists longer than ten repeat numbers. The content is inserted without JSON
// escaping, which lets tests feed raw bytes.
std::string SmsJson(int recipients, const std::string& content) {
    std::string list;
    for (int i = 0; i < recipients; ++i)
        list += std::string(i ? "," : "") + "{\"number\":\"1380013800" + std::to_string(i % 10) + "\"}";
    return "{\"list\":[" + list + "],\"content\":\"" + content + "\"}";
}

// POST /api/sms with the JSON encoded twice, as other programs send it.
std::string SmsRequest(const std::string& json) {
    // Encoding twice means the server must decode twice to get the JSON back; Content-Length is
    // the size of the encoded body, which is what the server reads.
    const std::string body = "data=" + UrlEncode(UrlEncode(json));
    return "POST /api/sms HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A bare GET with only a Host header; the target is inserted as given, so it must already be
// percent-encoded.
std::string Get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// One row of the route table. The three link flags and the command result configure the recording
// host, and request is sent raw over the socket. answer is the expected reply text. commands is
// every command the host must have received, in order, each as a kind number and its payload.
struct RouteCase {
    const char* name;
    bool box, app, phone;
    CommandResult result;
    std::string request;
    std::string answer;
    std::vector<NetCommand> commands;
};

class RouteTable : public LocalServerFixture, public testing::WithParamInterface<RouteCase> {};

// The flags and result are set before the server starts, so the first request already sees them.
TEST_P(RouteTable, AnswerAndCommands) {
    const RouteCase& c = GetParam();
    host_.box = c.box;
    host_.app = c.app;
    host_.phone = c.phone;
    host_.SetResult(c.result);
    StartServer();
    EXPECT_EQ(Answer(c.request), c.answer);
    // The whole command list is compared, so an extra or missing command fails even when the
    // answer matches; an empty list asserts that the route sent nothing.
    EXPECT_EQ(host_.Commands(), c.commands);
}

// kBusy's failure text comes back verbatim as the msg of a code 3 answer, while the refused
// command is still recorded as sent.
const CommandResult kOk{true, u""};
const CommandResult kBusy{false, u"拨号失败，线路忙。"};
// Twenty recipients is the largest count the rows accept; the '+' and spaces in the content check
// that both decodings return them unchanged.
const std::string kSms20 = SmsJson(20, "会议改到三点 ok+1");

// As the rows show, a missing box gives code 1 even with an unknown type. A missing, empty or
// non-UTF-8 number gives code 3. "tel" sends command 0, and "mobile" sends command 1, which needs
// the app or phone link or else gives code 2. The type is matched case-sensitively, and '+' in the
// query decodes to a space. '+', '-', '*', '#' and spaces pass into the command, while a letter,
// full-width digits or CR/LF give the too-short message despite the length. A POST body is read
// like a query.
INSTANTIATE_TEST_SUITE_P(
    Call, RouteTable,
    testing::Values(RouteCase{"FixedDialled",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/call?type=tel&number=01087654321"),
                              R"({"code":0, "msg":"固话拨号成功。"})",
                              {{0, "01087654321"}}},
                    RouteCase{"FixedRefusedByTheDialFlow",
                              true,
                              false,
                              false,
                              kBusy,
                              Get("/api/call?type=tel&number=123"),
                              R"({"code":3, "msg":"拨号失败，线路忙。"})",
                              {{0, "123"}}},
                    RouteCase{"NoBoxWhateverTheType",
                              false,
                              true,
                              true,
                              kOk,
                              Get("/api/call?type=xyz&number=1"),
                              R"({"code":1, "msg":"固话拨号失败，盒子未连接。"})",
                              {}},
                    RouteCase{"NumberMissing",
                              true,
                              true,
                              true,
                              kOk,
                              Get("/api/call?type=tel"),
                              R"({"code":3, "msg":"拨号失败，号码不能为空。"})",
                              {}},
                    RouteCase{"NumberEmpty",
                              true,
                              true,
                              true,
                              kOk,
                              Get("/api/call?type=mobile&number="),
                              R"({"code":3, "msg":"拨号失败，号码不能为空。"})",
                              {}},
                    RouteCase{"NumberNotUtf8",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/call?type=tel&number=%FF1"),
                              R"({"code":3, "msg":"拨号失败，号码不能为空。"})",
                              {}},
                    RouteCase{"MobileWithoutPhone",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/call?type=mobile&number=123"),
                              R"({"code":2, "msg":"手机拨号失败，主叫手机未连接到Tovrilka拨号盒。"})",
                              {}},
                    RouteCase{"MobileThroughAppLink",
                              true,
                              true,
                              false,
                              kOk,
                              Get("/api/call?type=mobile&number=13800138000"),
                              R"({"code":0, "msg":"手机拨号成功。"})",
                              {{1, "13800138000"}}},
                    RouteCase{"MobileThroughPhoneLink",
                              true,
                              false,
                              true,
                              kOk,
                              Get("/api/call?number=1+2&type=mobile"),
                              R"({"code":0, "msg":"手机拨号成功。"})",
                              {{1, "1 2"}}},
                    RouteCase{"MobileRefused",
                              true,
                              true,
                              false,
                              kBusy,
                              Get("/api/call?type=mobile&number=123"),
                              R"({"code":3, "msg":"拨号失败，线路忙。"})",
                              {{1, "123"}}},
                    RouteCase{"UnknownType",
                              true,
                              true,
                              true,
                              kOk,
                              Get("/api/call?type=TEL&number=123"),
                              R"({"code":3, "msg":"拨号失败，未知的拨号方式。"})",
                              {}},
                    // Only the characters a dial string is made of go into the box's frame.
                    RouteCase{"DialCharacters",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/call?type=tel&number=%2B86+138-0013*8000%23"),
                              R"({"code":0, "msg":"固话拨号成功。"})",
                              {{0, "+86 138-0013*8000#"}}},
                    RouteCase{"LetterInNumber",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/call?type=tel&number=1380013800a"),
                              R"({"code":3, "msg":"您拨打的号码低于3位，请输入正确的号码。"})",
                              {}},
                    RouteCase{"FullWidthDigits",
                              true,
                              true,
                              true,
                              kOk,
                              Get("/api/call?type=mobile&number=%EF%BC%91%EF%BC%92%EF%BC%93"),
                              R"({"code":3, "msg":"您拨打的号码低于3位，请输入正确的号码。"})",
                              {}},
                    RouteCase{"ControlCharacterInNumber",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/call?type=tel&number=123%0D%0A4"),
                              R"({"code":3, "msg":"您拨打的号码低于3位，请输入正确的号码。"})",
                              {}},
                    RouteCase{"PostBody",
                              true,
                              false,
                              false,
                              kOk,
                              "POST /api/call HTTP/1.1\r\nContent-Length: 21\r\n\r\ntype=tel&number=10086",
                              R"({"code":0, "msg":"固话拨号成功。"})",
                              {{0, "10086"}}}),
    [](const testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

// Hang-up sends command 2 with an empty payload and needs only the box. /api/recording and
// /api/setting give an empty answer and send nothing. The target "comet", with no leading slash,
// gets a fixed answer. Paths are case-sensitive, and a PUT is unknown, while a POST is answered as
// the GET would be.
INSTANTIATE_TEST_SUITE_P(
    Other, RouteTable,
    testing::Values(RouteCase{"HangUp",
                              true,
                              false,
                              false,
                              kOk,
                              Get("/api/hangup"),
                              R"({"code":0, "msg":"挂机成功。"})",
                              {{2, ""}}},
                    RouteCase{"HangUpWithoutBox",
                              false,
                              false,
                              false,
                              kOk,
                              Get("/api/hangup"),
                              R"({"code":1, "msg":"挂机失败，盒子未连接。"})",
                              {}},
                    RouteCase{"Recording", true, true, true, kOk, Get("/api/recording?x=1"), "", {}},
                    RouteCase{"Setting", true, true, true, kOk, "POST /api/setting HTTP/1.1\r\n\r\n", "", {}},
                    RouteCase{
                        "Comet", true, true, true, kOk, Get("comet"), R"({"msg":123, "timestamp":8080})", {}},
                    RouteCase{"PathCaseSensitive",
                              true,
                              true,
                              true,
                              kOk,
                              Get("/API/hangup"),
                              R"({"code":-1, "msg":"操作失败，未知的请求方式。"})",
                              {}},
                    RouteCase{"OtherMethodHasNoPath",
                              true,
                              true,
                              true,
                              kOk,
                              "PUT /api/hangup HTTP/1.1\r\n\r\n",
                              R"({"code":-1, "msg":"操作失败，未知的请求方式。"})",
                              {}},
                    RouteCase{"MethodNotConsulted",
                              true,
                              true,
                              true,
                              kOk,
                              "POST /api/hangup HTTP/1.1\r\n\r\n",
                              R"({"code":0, "msg":"挂机成功。"})",
                              {{2, ""}}}),
    [](const testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

// Command 3 carries the JSON exactly as it was before the two encodings, whether it came in a form
// body or a query. Without the box the answer is code 1, and the phone link alone gives code 2.
// Missing data, broken JSON or invalid UTF-8 give the empty-parameter message. Only elements with
// a number that is present, non-empty and not null count: replace(9, 0, ...) puts a nameless
// element after the nine characters {"list":[ and 20 numbers still pass. An integer number or
// content is accepted, while true or an object counts as no content.
INSTANTIATE_TEST_SUITE_P(
    Sms, RouteTable,
    testing::Values(RouteCase{"Sent",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(kSms20),
                              R"({"code":0, "msg":"转发短信成功。"})",
                              {{3, kSms20}}},
                    RouteCase{"InQuery",
                              true,
                              true,
                              false,
                              kOk,
                              Get("/api/sms?data=" + UrlEncode(UrlEncode(SmsJson(1, "hi")))),
                              R"({"code":0, "msg":"转发短信成功。"})",
                              {{3, SmsJson(1, "hi")}}},
                    RouteCase{"NoBox",
                              false,
                              true,
                              false,
                              kOk,
                              SmsRequest(kSms20),
                              R"({"code":1, "msg":"发送短信失败，盒子未连接。"})",
                              {}},
                    RouteCase{"PhoneLinkIsNotEnough",
                              true,
                              false,
                              true,
                              kOk,
                              SmsRequest(kSms20),
                              R"({"code":2, "msg":"发送短信失败，手机未连接到Tovrilka拨号盒。"})",
                              {}},
                    RouteCase{"NoData",
                              true,
                              true,
                              false,
                              kOk,
                              Get("/api/sms"),
                              R"({"code":4, "msg":"发送短信失败，参数不能为空。"})",
                              {}},
                    RouteCase{"NotJson",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest("{\"list\":[{"),
                              R"({"code":4, "msg":"发送短信失败，参数不能为空。"})",
                              {}},
                    RouteCase{"NotUtf8",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(SmsJson(1, "\xff\xfe")),
                              R"({"code":4, "msg":"发送短信失败，参数不能为空。"})",
                              {}},
                    RouteCase{"NoRecipients",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(SmsJson(0, "x")),
                              R"({"code":4, "msg":"发送短信失败，没有发送的目标人群。"})",
                              {}},
                    RouteCase{"NotAnObject",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest("[1,2]"),
                              R"({"code":4, "msg":"发送短信失败，没有发送的目标人群。"})",
                              {}},
                    RouteCase{"TwentyOneRecipients",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(SmsJson(21, "x")),
                              R"({"code":4, "msg":"发送短信失败，发送的目标人群不能超过20人。"})",
                              {}},
                    RouteCase{"EmptyContent",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(SmsJson(3, "")),
                              R"({"code":4, "msg":"发送短信失败，短信内容不能为空。"})",
                              {}},
                    // "number" and "content" are read as the command reads them: text, or a JSON
                    // integer as its digits; an element without a number is nobody to send to.
                    RouteCase{"NumbersAndContentAsJsonNumbers",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(R"({"list":[{"number":13800138000}],"content":12345})"),
                              R"({"code":0, "msg":"转发短信成功。"})",
                              {{3, R"({"list":[{"number":13800138000}],"content":12345})"}}},
                    RouteCase{
                        "ElementWithoutNumberIsNoRecipient",
                        true,
                        true,
                        false,
                        kOk,
                        SmsRequest(R"({"list":[{"name":"x"},{"number":""},{"number":null}],"content":"hi"})"),
                        R"({"code":4, "msg":"发送短信失败，没有发送的目标人群。"})",
                        {}},
                    RouteCase{"TwentyNumbersAmongTwentyOneElements",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(SmsJson(20, "x").replace(9, 0, "{\"name\":\"x\"},")),
                              R"({"code":0, "msg":"转发短信成功。"})",
                              {{3, SmsJson(20, "x").replace(9, 0, "{\"name\":\"x\"},")}}},
                    RouteCase{"ContentTrueIsNoText",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(R"({"list":[{"number":"1"}],"content":true})"),
                              R"({"code":4, "msg":"发送短信失败，短信内容不能为空。"})",
                              {}},
                    RouteCase{"ContentNotText",
                              true,
                              true,
                              false,
                              kOk,
                              SmsRequest(R"({"list":[{"number":"1"}],"content":{"a":1}})"),
                              R"({"code":4, "msg":"发送短信失败，短信内容不能为空。"})",
                              {}}),
    [](const testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

// Starts the server with the host at its defaults; each test sets notices_, the state the server
// answers from, directly and then polls it over HTTP.
class FeedTest : public LocalServerFixture {
  protected:
    void SetUp() override { StartServer(); }
};

// Expected answers are the styled JSON the server writes: three-space indent, keys in alphabetical
// order, a trailing newline; type 0 means no status notice.
constexpr const char* kNoStatus = "{\n   \"code\" : 0,\n   \"msg\" : \"无消息\",\n   \"type\" : 0\n}\n";
constexpr const char* kHangUpStatus = "{\n   \"code\" : 0,\n   \"msg\" : \"挂机通知\",\n   \"type\" : 1\n}\n";
constexpr const char* kOffHookStatus =
    "{\n   \"code\" : 0,\n   \"msg\" : \"摘机通知\",\n   \"type\" : 2\n}\n";
// With nothing to report, data is null rather than an empty array.
constexpr const char* kNoIncoming = "{\n   \"code\" : 0,\n   \"data\" : null,\n   \"msg\" : \"无消息\"\n}\n";

// The first poll consumes the notice, so a second poll gets the empty answer.
TEST_F(FeedTest, OneHangUpIsReportedOnce) {
    notices_.SetHangUp();
    EXPECT_EQ(Answer(Get("/api/status")), kHangUpStatus);
    EXPECT_EQ(Answer(Get("/api/status")), kNoStatus);
}

// Off-hook is set first, yet the hang-up notice is answered first.
TEST_F(FeedTest, HangUpBeforeOffHook) {
    notices_.SetOffHook();
    notices_.SetHangUp();
    EXPECT_EQ(Answer(Get("/api/status")), kHangUpStatus);
    EXPECT_EQ(Answer(Get("/api/status")), kOffHookStatus);
    EXPECT_EQ(Answer(Get("/api/status")), kNoStatus);
}

// The path goes out as UTF-8 with its non-ASCII characters and spaces unescaped, under rpath
// between msg and type.
TEST_F(FeedTest, RecordingReportedWithItsPath) {
    notices_.SetRecording(u"/home/张三/Documents/TovrilkaDialer/Rec/2024-05-01 10-00-00_01087654321.mp3");
    EXPECT_EQ(
        Answer(Get("/api/status")),
        "{\n   \"code\" : 0,\n   \"msg\" : \"录音文件\",\n"
        "   \"rpath\" : \"/home/张三/Documents/TovrilkaDialer/Rec/2024-05-01 10-00-00_01087654321.mp3\",\n"
        "   \"type\" : 3\n}\n");
    EXPECT_EQ(Answer(Get("/api/status")), kNoStatus);
}

// The first poll answers empty but opens the window in which the next call's number is kept. The
// msg and the data's type follow the call's line, 1 or 2, and each answer consumes the call it
// reports.
TEST_F(FeedTest, IncomingCallAfterARecentPoll) {
    EXPECT_EQ(Answer(Get("/api/incoming")), kNoIncoming);
    notices_.OnIncomingCall(u"01087654321", 1, std::time(nullptr));
    EXPECT_EQ(Answer(Get("/api/incoming")),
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
    notices_.OnIncomingCall(u"13800138000", 2, std::time(nullptr));
    EXPECT_EQ(Answer(Get("/api/incoming")),
              "{\n   \"code\" : 0,\n   \"data\" : [\n      {\n         \"number\" : \"13800138000\",\n"
              "         \"type\" : 2\n      }\n   ],\n   \"msg\" : \"手机来电\"\n}\n");
    EXPECT_EQ(Answer(Get("/api/incoming")), kNoIncoming);
}

// No earlier GET of /api/incoming means no recent poll, so the call's number is dropped and the
// first poll finds nothing.
TEST_F(FeedTest, IncomingCallWithoutAPollIsNotKept) {
    notices_.OnIncomingCall(u"01087654321", 1, std::time(nullptr));
    EXPECT_EQ(Answer(Get("/api/incoming")), kNoIncoming);
}

// Missed calls come out together, oldest first and each with type 0, and that one answer empties
// the queue.
TEST_F(FeedTest, MissedCallsOldestFirstThenEmptied) {
    notices_.AddMissedCall(u"01011111111");
    notices_.AddMissedCall(u"13922222222");
    EXPECT_EQ(Answer(Get("/api/incoming")),
              "{\n   \"code\" : 0,\n   \"data\" : [\n"
              "      {\n         \"number\" : \"01011111111\",\n         \"type\" : 0\n      },\n"
              "      {\n         \"number\" : \"13922222222\",\n         \"type\" : 0\n      }\n"
              "   ],\n   \"msg\" : \"未接来电\"\n}\n");
    EXPECT_EQ(Answer(Get("/api/incoming")), kNoIncoming);
}

}  // namespace
}  // namespace tvk::test
