#include "localapi/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localapi/byte_source.h"

namespace tvk {
namespace {

struct ParseCase {
    const char* name;
    std::string bytes;
    std::string method;
    std::string path;
    ParamMap params;
};

// Each request is fed whole and one byte per read: the reader must not depend on how the bytes
// were cut into segments.
class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, MethodPathAndParameters) {
    const ParseCase& c = GetParam();
    for (std::vector<size_t> pieces :
         {std::vector<size_t>{}, std::vector<size_t>{1}, std::vector<size_t>{7, 3}}) {
        MemoryByteSource source(c.bytes, pieces);
        const ReadRequestResult r = ReadRequest(source);
        ASSERT_EQ(r.kind, ReadRequestResult::kRequest) << pieces.size();
        EXPECT_EQ(r.request.method, c.method);
        EXPECT_EQ(r.request.path, c.path);
        EXPECT_EQ(r.request.params, c.params);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ParseTable,
    testing::Values(
        ParseCase{"Plain", "GET /api/status HTTP/1.1\r\nHost: a\r\n\r\n", "GET", "/api/status", {}},
        ParseCase{"PlusIsBlank",
                  "GET /api/call?type=tel&number=123+456 HTTP/1.1\r\n\r\n",
                  "GET",
                  "/api/call",
                  {{"type", "tel"}, {"number", "123 456"}}},
        ParseCase{"FirstWins", "GET /x?a=1&a=2 HTTP/1.1\r\n\r\n", "GET", "/x", {{"a", "1"}}},
        ParseCase{"PercentAfterPlus",
                  "GET /x?v=1+%2B1%41%4a%zz%4 HTTP/1.1\r\n\r\n",
                  "GET",
                  "/x",
                  {{"v", "1 +1AJ%zz%4"}}},
        ParseCase{"PieceWithoutEquals",
                  "GET /x?flag&n=1&&m= HTTP/1.1\r\n\r\n",
                  "GET",
                  "/x",
                  {{"flag", "flag"}, {"n", "1"}, {"m", ""}}},
        ParseCase{"PathNotDecoded", "GET /api/st%61tus HTTP/1.1\r\n\r\n", "GET", "/api/st%61tus", {}},
        ParseCase{"BlanksBeforeTarget", "GET  \t /a?b=c HTTP/1.0\r\n\r\n", "GET", "/a", {{"b", "c"}}},
        ParseCase{"OtherVersionStays", "GET /a HTTP/2.0\r\n\r\n", "GET", "/a HTTP/2.0", {}},
        ParseCase{"NoVersion", "GET /a\r\n\r\n", "GET", "/a", {}},
        ParseCase{"OnlyVersion", "GET HTTP/1.1\r\n\r\n", "GET", "", {}},
        ParseCase{"Options", "OPTIONS /api/call HTTP/1.1\r\n\r\n", "OPTIONS", "/api/call", {}},
        ParseCase{"PutHasNothing", "PUT /api/call?type=tel HTTP/1.1\r\n\r\n", "", "", {}},
        ParseCase{"LowerCaseGetIsUnknown", "get /api/status HTTP/1.1\r\n\r\n", "", "", {}},
        ParseCase{
            "NoBlankLineThenClose", "GET /api/status HTTP/1.1\r\nHost: a\r\n", "GET", "/api/status", {}},
        ParseCase{"ZeroLengthBodyNotRead",
                  "POST /api/sms HTTP/1.1\r\nContent-Length: 0\r\n\r\ndata=1",
                  "POST",
                  "/api/sms",
                  {}},
        ParseCase{"BodyDecoded",
                  "POST /api/sms HTTP/1.1\r\nContent-Length: 11\r\n\r\ndata=%7B%7D",
                  "POST",
                  "/api/sms",
                  {{"data", "{}"}}},
        ParseCase{"BodyBeyondLengthIgnored",
                  "POST /s HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1&b=2",
                  "POST",
                  "/s",
                  {{"a", "1"}}},
        ParseCase{"QueryWinsOverBody",
                  "POST /s?data=q HTTP/1.1\r\nContent-Length: 11\r\n\r\ndata=b&n=2&",
                  "POST",
                  "/s",
                  {{"data", "q"}, {"n", "2"}}},
        ParseCase{"BareNewlineBlankLineSkipsBody",
                  "POST /api/sms HTTP/1.1\nContent-Length: 11\n\ndata=%7B%7D",
                  "POST",
                  "/api/sms",
                  {}},
        ParseCase{
            "BodyAfterClosingWithoutBlank", "POST /s HTTP/1.1\r\nContent-Length: 3\r\n", "POST", "/s", {}},
        ParseCase{"LeadingZeroLength", "POST /s HTTP/1.1\r\nContent-Length: 00\r\n\r\na=1", "POST", "/s", {}},
        ParseCase{"BlankAfterLength",
                  "POST /s HTTP/1.1\r\nContent-Length: 3 \r\n\r\na=1",
                  "POST",
                  "/s",
                  {{"a", "1"}}},
        ParseCase{"BlanksAroundLength",
                  "POST /s HTTP/1.1\r\nContent-Length: \t 3\t \r\n\r\na=1&b=2",
                  "POST",
                  "/s",
                  {{"a", "1"}}}),
    [](const testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

TEST(ReadRequest, PeerClosingAtOnceGetsNoReply) {
    MemoryByteSource source("");
    EXPECT_EQ(ReadRequest(source).kind, ReadRequestResult::kClose);
}

// A request line that the peer's close cuts off before its "\n" is no request: nothing runs and
// nothing is answered, however the bytes came.
TEST(ReadRequest, RequestLineCutOffByCloseGetsNoReply) {
    for (const std::string bytes :
         {"GET /api/hangup", "GET /api/hangup HTTP/1.1\r", "POST /api/call?type=tel&number=123"}) {
        for (std::vector<size_t> pieces : {std::vector<size_t>{}, std::vector<size_t>{1}}) {
            MemoryByteSource source(bytes, pieces);
            EXPECT_EQ(ReadRequest(source).kind, ReadRequestResult::kClose) << bytes << " " << pieces.size();
        }
    }
}

// A header line cut off the same way counts as the end of the header block, unapplied.
TEST(ReadRequest, HeaderLineCutOffByCloseIsNotApplied) {
    MemoryByteSource source("GET /api/status HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNz");
    const ReadRequestResult r = ReadRequest(source);
    ASSERT_EQ(r.kind, ReadRequestResult::kRequest);
    EXPECT_EQ(r.request.path, "/api/status");
    EXPECT_FALSE(r.request.authGiven);
    EXPECT_EQ(r.request.authUser, "");
}

TEST(ReadRequest, BlanksAroundHeaderValuesAreDropped) {
    MemoryByteSource source("GET /x HTTP/1.1\r\nUser-Agent:  tester \t\r\nAccept: a/b \r\ncmd: 7 \r\n\r\n");
    const ReadRequestResult r = ReadRequest(source);
    ASSERT_EQ(r.kind, ReadRequestResult::kRequest);
    EXPECT_EQ(r.request.userAgent, "tester");
    EXPECT_EQ(r.request.accept, "a/b");
    EXPECT_EQ(r.request.cmd, "7");
}

TEST(ReadRequest, BodyReadWholeFromManySegments) {
    const std::string value(60000, 'x');
    const std::string body = "data=" + value;
    const std::string bytes =
        "POST /api/sms HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    MemoryByteSource source(bytes, {100, 1, 1500});
    const ReadRequestResult r = ReadRequest(source);
    ASSERT_EQ(r.kind, ReadRequestResult::kRequest);
    EXPECT_EQ(r.request.params.at("data"), value);
}

struct HeaderCase {
    const char* name;
    std::string headerLine;
    bool authGiven;
    std::string user;
    std::string password;
};

class AuthorizationTable : public testing::TestWithParam<HeaderCase> {};

TEST_P(AuthorizationTable, BasicCredentialsDecoded) {
    const HeaderCase& c = GetParam();
    MemoryByteSource source("GET /api/status HTTP/1.1\r\n" + c.headerLine + "\r\n\r\n");
    const ReadRequestResult r = ReadRequest(source);
    ASSERT_EQ(r.kind, ReadRequestResult::kRequest);
    EXPECT_EQ(r.request.authGiven, c.authGiven);
    EXPECT_EQ(r.request.authUser, c.user);
    EXPECT_EQ(r.request.authPassword, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, AuthorizationTable,
    testing::Values(
        HeaderCase{"UserAndPassword", "Authorization: Basic dXNlcjpwYXNz", true, "user", "pass"},
        HeaderCase{"ColonInPassword", "Authorization: Basic dXNlcjpwYTpzcw==", true, "user", "pa:ss"},
        HeaderCase{"NoColon", "Authorization: Basic dXNlcg==", true, "user", ""},
        HeaderCase{"StopsAtForeignCharacter", "Authorization: Basic dXNl cjpwYXNz", true, "use", ""},
        HeaderCase{"Empty", "Authorization: Basic ", true, "", ""},
        HeaderCase{"PrefixIsCaseSensitive", "authorization: Basic dXNlcjpwYXNz", false, "", ""},
        HeaderCase{"OtherScheme", "Authorization: Bearer dXNlcjpwYXNz", false, "", ""}),
    [](const testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

TEST(ReadRequest, KnownHeadersKeptCutAtLineEnd) {
    MemoryByteSource source(
        "POST /x HTTP/1.1\r\nAccept: a/b\r\nAccept-Language: zh-CN\r\nAccept-Encoding: gzip\r\n"
        "User-Agent: tester\r\ncmd: 7\r\nrandom: 42\r\nsign: abc\rjunk\r\nX-Other: 1\r\n\r\n");
    const ReadRequestResult r = ReadRequest(source);
    ASSERT_EQ(r.kind, ReadRequestResult::kRequest);
    EXPECT_EQ(r.request.accept, "a/b");
    EXPECT_EQ(r.request.acceptLanguage, "zh-CN");
    EXPECT_EQ(r.request.acceptEncoding, "gzip");
    EXPECT_EQ(r.request.userAgent, "tester");
    EXPECT_EQ(r.request.cmd, "7");
    EXPECT_EQ(r.request.random, "42");
    EXPECT_EQ(r.request.sign, "abc");
    EXPECT_EQ(r.request.contentLength, "0");
}

struct RefusalCase {
    const char* name;
    std::string bytes;
    ReadRequestResult::Kind kind;
    std::string status;
};

class RefusalTable : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTable, RefusedWithStatus) {
    const RefusalCase& c = GetParam();
    MemoryByteSource source(c.bytes);
    const ReadRequestResult r = ReadRequest(source);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.status, c.status);
}

std::string HeaderLines(size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += "X-H" + std::to_string(i) + ": v\r\n";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RefusalTable,
    testing::Values(
        RefusalCase{"RequestLineOverCap", "GET /" + std::string(kMaxLineBytes - 5, 'a') + "\n\r\n",
                    ReadRequestResult::kRefuse, kStatusUriTooLong},
        RefusalCase{"HeaderLineOverCap",
                    "GET / HTTP/1.1\r\nX: " + std::string(kMaxLineBytes, 'a') + "\r\n\r\n",
                    ReadRequestResult::kRefuse, kStatusHeaderTooLarge},
        RefusalCase{"TooManyHeaderLines", "GET / HTTP/1.1\r\n" + HeaderLines(kMaxHeaderLines + 1) + "\r\n",
                    ReadRequestResult::kRefuse, kStatusHeaderTooLarge},
        RefusalCase{"BodyOverCap", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\nx",
                    ReadRequestResult::kRefuse, kStatusPayloadTooLarge},
        RefusalCase{"HugeLength", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
                    ReadRequestResult::kRefuse, kStatusPayloadTooLarge},
        RefusalCase{"LengthNotANumber", "POST / HTTP/1.1\r\nContent-Length: 12a\r\n\r\n",
                    ReadRequestResult::kRefuse, kStatusBadRequest},
        RefusalCase{"NegativeLength", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
                    ReadRequestResult::kRefuse, kStatusBadRequest},
        RefusalCase{"BlankInsideLength", "POST / HTTP/1.1\r\nContent-Length: 5 0\r\n\r\nabcde",
                    ReadRequestResult::kRefuse, kStatusBadRequest},
        RefusalCase{"BodyCutShort", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
                    ReadRequestResult::kRefuse, kStatusBadRequest}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST(ReadRequest, LinesAndBodyExactlyAtTheCapsAreAccepted) {
    const std::string line = "GET /" + std::string(kMaxLineBytes - 7, 'a') + "\r\n";  // 8 KiB with "\r\n"
    ASSERT_EQ(line.size(), kMaxLineBytes);
    const std::string body = "d=" + std::string(kMaxBodyBytes - 2, 'b');
    const std::string bytes = line + HeaderLines(kMaxHeaderLines - 1) +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    MemoryByteSource source(bytes, {1000});
    const ReadRequestResult r = ReadRequest(source);
    ASSERT_EQ(r.kind, ReadRequestResult::kRequest);
    EXPECT_EQ(r.request.path.size(), kMaxLineBytes - 6);
    EXPECT_EQ(r.request.params.at("d").size(), kMaxBodyBytes - 2);
}

// A source that never ends: counts what the reader took from it.
class EndlessSource final : public ByteSource {
  public:
    ReadOutcome Read(char* buffer, size_t capacity) override {
        for (size_t i = 0; i < capacity; ++i)
            buffer[i] = 'a';
        taken += capacity;
        return {ReadOutcome::kData, capacity};
    }
    size_t taken = 0;
};

TEST(ReadRequest, EndlessLineReadNoFurtherThanTheCap) {
    EndlessSource source;
    const ReadRequestResult r = ReadRequest(source);
    EXPECT_EQ(r.kind, ReadRequestResult::kRefuse);
    EXPECT_EQ(r.status, kStatusUriTooLong);
    EXPECT_LE(source.taken, kMaxLineBytes);
}

TEST(DecodeBase64, StandardAlphabetAndStops) {
    EXPECT_EQ(DecodeBase64("TWFu"), "Man");
    EXPECT_EQ(DecodeBase64("TWE="), "Ma");
    EXPECT_EQ(DecodeBase64("TQ=="), "M");
    EXPECT_EQ(DecodeBase64("+/+/"), "\xfb\xff\xbf");
    EXPECT_EQ(DecodeBase64("TWFu=TWFu"), "Man");
    EXPECT_EQ(DecodeBase64("TWFu-TWFu"), "Man");  // URL-safe characters are outside the alphabet
    EXPECT_EQ(DecodeBase64(""), "");
}

}  // namespace
}  // namespace tvk
