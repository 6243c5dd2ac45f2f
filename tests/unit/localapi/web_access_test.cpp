// What web pages in the user's browser may do with the API: a CORS preflight is answered without
// credentials and runs nothing; the Host a request names must be this computer, so a page whose
// name has been rebound to 127.0.0.1 is refused; and [localapi] origins limits which web origins
// may call the API.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "unit/localapi/server_fixture.h"

namespace tvk::test {
namespace {

constexpr const char* kHangedUp = R"({"code":0, "msg":"挂机成功。"})";
// "dialer:s3cret" in Base64.
constexpr const char* kGoodCredentials = "Authorization: Basic ZGlhbGVyOnMzY3JldA==";

std::string CheapHash(const std::string& password) {
    if (sodium_init() < 0)
        return "";
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0)
        return "";
    return hash;
}

std::string HangUp(const std::vector<std::string>& headers) {
    std::string request = "GET /api/hangup HTTP/1.1\r\n";
    for (const std::string& h : headers)
        request += h + "\r\n";
    return request + "\r\n";
}

struct AccessCase {
    const char* name;
    bool credentials;  // user "dialer", password "s3cret"
    bool listenAll;
    std::vector<std::string> hosts;
    std::vector<std::string> origins;
    std::vector<std::string> headers;  // of GET /api/hangup
    bool served;                       // answered and hung up; otherwise "403 Forbidden", nothing run
};

class AccessTable : public LocalServerFixture, public testing::WithParamInterface<AccessCase> {};

TEST_P(AccessTable, ServedOrForbidden) {
    const AccessCase& c = GetParam();
    LocalServerConfig config;
    config.api.listenAll = c.listenAll;
    config.api.hosts = c.hosts;
    config.api.origins = c.origins;
    if (c.credentials) {
        config.api.user = "dialer";
        config.api.passwordHash = CheapHash("s3cret");
    }
    StartServer(config);
    if (c.served) {
        EXPECT_EQ(Answer(HangUp(c.headers)), kHangedUp);
        EXPECT_EQ(host_.Commands().size(), 1u);
    } else {
        EXPECT_EQ(WithoutDate(Exchange(HangUp(c.headers))), ExpectedReply("403 Forbidden", ""));
        EXPECT_TRUE(host_.Commands().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Host, AccessTable,
    testing::Values(
        AccessCase{"NoHost", false, false, {}, {}, {}, true},
        AccessCase{"LoopbackAddress", false, false, {}, {}, {"Host: 127.0.0.1:8080"}, true},
        AccessCase{"OtherLoopbackAddress", false, false, {}, {}, {"Host: 127.45.0.1"}, true},
        AccessCase{"Localhost", false, false, {}, {}, {"Host: localhost:8080"}, true},
        AccessCase{"LocalhostAnyCase", false, false, {}, {}, {"host:LocalHost."}, true},
        AccessCase{"LoopbackIpv6", false, false, {}, {}, {"Host: [::1]:8080"}, true},
        AccessCase{"RebindableName", false, false, {}, {}, {"Host: evil.example:8080"}, false},
        AccessCase{"NameEndingInLocalhostText", false, false, {}, {}, {"Host: notlocalhost"}, false},
        AccessCase{"LowerCaseHeaderChecksToo", false, false, {}, {}, {"host: evil.example"}, false},
        AccessCase{"OtherAddress", false, false, {}, {}, {"Host: 10.1.2.3"}, false},
        AccessCase{"EmptyHost", false, false, {}, {}, {"Host: "}, false},
        AccessCase{"SecondHostLine", false, false, {}, {}, {"Host: 127.0.0.1", "Host: evil.example"}, false},
        AccessCase{"ListedNameWhenOpen",
                   true,
                   true,
                   {"dialer.lan", "crm-box"},
                   {},
                   {"Host: Dialer.LAN:8080", kGoodCredentials},
                   true},
        AccessCase{"UnlistedNameWhenOpen",
                   true,
                   true,
                   {"dialer.lan"},
                   {},
                   {"Host: other.lan:8080", kGoodCredentials},
                   false},
        AccessCase{"ListedNameOnlyCountsWhenOpen",
                   true,
                   false,
                   {"dialer.lan"},
                   {},
                   {"Host: dialer.lan", kGoodCredentials},
                   false}),
    [](const testing::TestParamInfo<AccessCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Origin, AccessTable,
    testing::Values(
        AccessCase{"AnyOriginWhenNoneListed", false, false, {}, {}, {"Origin: http://any.example"}, true},
        AccessCase{"ListedOrigin",
                   false,
                   false,
                   {},
                   {"http://crm.example", "https://crm.example:8443"},
                   {"Origin: https://crm.example:8443"},
                   true},
        AccessCase{"UnlistedOrigin",
                   false,
                   false,
                   {},
                   {"http://crm.example"},
                   {"Origin: http://evil.example"},
                   false},
        AccessCase{"OpaqueOrigin", false, false, {}, {"http://crm.example"}, {"Origin: null"}, false},
        AccessCase{"NoOriginIsNoWebPage", false, false, {}, {"http://crm.example"}, {}, true}),
    [](const testing::TestParamInfo<AccessCase>& p) { return std::string(p.param.name); });

// The preflight of a page that sends credentials: it carries none itself.
const std::string kPreflight =
    "OPTIONS /api/hangup HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nOrigin: http://crm.example\r\n"
    "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: authorization,content-type\r\n"
    "\r\n";

std::string PreflightReply() {
    return WithoutDate(
        "HTTP/1.1 200 OK\n"
        "Date: Thu Jan  1 00:00:00 1970 GMT\n"
        "Server: QuellixWebserver (Windows)\n"
        "Connection: close\n"
        "Content-Type: text/html; charset=utf-8\n"
        "Access-Control-Allow-Origin: *\n"
        "Access-Control-Allow-Methods: GET, POST, OPTIONS\n"
        "Access-Control-Allow-Headers: Authorization, Content-Type\n"
        "Access-Control-Max-Age: 600\n"
        "Content-Length: 0\n\n\n");
}

TEST_F(LocalServerFixture, PreflightIsAnsweredWithoutCredentialsAndRunsNothing) {
    LocalServerConfig config;
    config.api.user = "dialer";
    config.api.passwordHash = CheapHash("s3cret");
    StartServer(config);
    EXPECT_EQ(WithoutDate(Exchange(kPreflight)), PreflightReply());
    EXPECT_TRUE(host_.Commands().empty());
    // The request that follows the preflight still needs the credentials.
    EXPECT_EQ(WithoutDate(Exchange(HangUp({"Origin: http://crm.example"}))),
              ExpectedReply("401 Unauthorized", "", true));
    EXPECT_EQ(Answer(HangUp({"Origin: http://crm.example", kGoodCredentials})), kHangedUp);
    EXPECT_EQ(host_.Commands().size(), 1u);
}

TEST_F(LocalServerFixture, OptionsNeverRunsTheRoute) {
    StartServer();
    EXPECT_EQ(WithoutDate(Exchange("OPTIONS /api/hangup HTTP/1.1\r\n\r\n")), PreflightReply());
    EXPECT_EQ(WithoutDate(Exchange("OPTIONS /api/call?type=tel&number=123 HTTP/1.1\r\n\r\n")),
              PreflightReply());
    EXPECT_TRUE(host_.Commands().empty());
}

TEST_F(LocalServerFixture, PreflightFromAnUnlistedOriginIsForbidden) {
    LocalServerConfig config;
    config.api.origins = {"http://other.example"};
    StartServer(config);
    EXPECT_EQ(WithoutDate(Exchange(kPreflight)), ExpectedReply("403 Forbidden", ""));
}

}  // namespace
}  // namespace tvk::test
