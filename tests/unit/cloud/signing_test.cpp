// Signatures and hashes the cloud service checks.
#include "cloud/signing.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace tvk {
namespace {

const std::string kSalt(kDefaultCloudSalt);

TEST(Md5Hex, KnownDigestsInLowerCase) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // A password beyond ASCII is hashed from its UTF-8 bytes.
    EXPECT_EQ(md5Hex("密码abc"), "f47bf2fb76cf064228af8ae8b5568eae");
}

TEST(Sign, PinnedDigestsOfTheVerificationCodeAndVersionRequests) {
    EXPECT_EQ(
        sign({{"cmd", "get_sms"}, {"phone", "13800138000"}, {"random", "0.123400000000000"}, {"type", "0"}},
             kSalt),
        "653498c98be9dd63bc6925944868d840");
    // A map of only "cmd" and "random".
    EXPECT_EQ(sign({{"random", "0.500000000000000"}, {"cmd", "get_new_version"}}, kSalt),
              "ffd2de22b36e0a6fed37fe10bd56596b");
}

struct OrderCase {
    const char* name;
    SignParams params;
    std::string signedText;  // what the service hashes, written out by hand
};

class SignOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(SignOrder, NamesAreTakenInByteOrderWithoutSeparators) {
    EXPECT_EQ(sign(GetParam().params, kSalt), md5Hex(kSalt + GetParam().signedText + kSalt));
}

INSTANTIATE_TEST_SUITE_P(
    Cloud, SignOrder,
    testing::Values(
        OrderCase{"OnlyCmdAndRandom", {{"random", "0.1"}, {"cmd", "get_all"}}, "cmdget_allrandom0.1"},
        OrderCase{"Register",
                  {{"reg_type", "0"},
                   {"random", "r"},
                   {"pwd", "h"},
                   {"phone", "138"},
                   {"nick_name", "n"},
                   {"code", "1234"},
                   {"cmd", "reg"}},
                  "cmdregcode1234nick_namenphone138pwdhrandomrreg_type0"},
        OrderCase{"Login",
                  {{"user_name", "138"},
                   {"terminal_version", "linux 6.1"},
                   {"terminal_type", "0"},
                   {"pwd", "h"},
                   {"app_version", "1.3.3"},
                   {"cmd", "login"},
                   {"random", "r"}},
                  "app_version1.3.3cmdloginpwdhrandomrterminal_type0terminal_versionlinux 6.1user_name138"},
        // Upper case sorts before lower case, byte by byte.
        OrderCase{"BytewiseNotCaseFolded", {{"b", "1"}, {"B", "2"}, {"a", "3"}}, "B2a3b1"}),
    [](const testing::TestParamInfo<OrderCase>& p) { return p.param.name; });

TEST(Sign, EmptyMapSignsAsEmptyAndTheDigestIsAlwaysLowerCase) {
    EXPECT_EQ(sign({}, kSalt), "");
    for (int i = 0; i < 50; ++i) {
        const std::string s = sign({{"cmd", "x"}, {"random", std::to_string(i)}}, kSalt);
        EXPECT_TRUE(std::regex_match(s, std::regex("[0-9a-f]{32}"))) << s;
    }
}

TEST(MakeRandom, ZeroPointAndFifteenDigitsFromADrawOfTenThousand) {
    EXPECT_EQ(RandomText(1234), "0.123400000000000");
    EXPECT_EQ(RandomText(0), "0.000000000000000");
    EXPECT_EQ(RandomText(9999), "0.999900000000000");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string r = makeRandom();
        ASSERT_TRUE(std::regex_match(r, std::regex(R"(0\.\d{4}0{11})"))) << r;
        seen.insert(r);
    }
    // Two hundred requests in the same second no longer share one value (a repeat among 10,000
    // possible values is allowed, a single value for all is not).
    EXPECT_GT(seen.size(), 150u);
}

}  // namespace
}  // namespace tvk
