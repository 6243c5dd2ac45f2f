#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>

#include "localapi/local_api_settings.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

class LocalApiSettingsTest : public testing::Test {
  protected:
    void SetUp() override { config_.SetIniPath(dir_.file("TovrilkaDialer.ini")); }
    std::string FileText() const {
        std::ifstream in(config_.IniPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    test::TempDir dir_;
    CFileConfig config_;
};

TEST_F(LocalApiSettingsTest, DefaultsListenLocallyWithoutCredentials) {
    const LocalApiSettings s = LoadLocalApiSettings(config_);
    EXPECT_FALSE(s.listenAll);
    EXPECT_FALSE(s.HasCredentials());
    EXPECT_FALSE(s.ListensOnAllInterfaces());
}

TEST_F(LocalApiSettingsTest, OpeningNeedsCredentials) {
    for (const char16_t* value : {u"0.0.0.0", u"all"}) {
        config_.SetValue(u"localapi", u"listen", value);
        EXPECT_TRUE(LoadLocalApiSettings(config_).listenAll);
        EXPECT_FALSE(LoadLocalApiSettings(config_).ListensOnAllInterfaces());
    }
    ASSERT_TRUE(SetApiCredentials(config_, u"dialer", u"密码 with blanks"));
    EXPECT_TRUE(LoadLocalApiSettings(config_).ListensOnAllInterfaces());
    config_.SetValue(u"localapi", u"listen", u"192.168.1.5");
    EXPECT_FALSE(LoadLocalApiSettings(config_).ListensOnAllInterfaces());
}

TEST_F(LocalApiSettingsTest, CredentialsStoredAsAHashOnly) {
    ASSERT_TRUE(SetApiCredentials(config_, u"dialer", u"密码 with blanks"));
    const LocalApiSettings s = LoadLocalApiSettings(config_);
    EXPECT_EQ(s.user, "dialer");
    ASSERT_GE(sodium_init(), 0);
    const std::string password = "密码 with blanks";
    EXPECT_EQ(crypto_pwhash_str_verify(s.passwordHash.c_str(), password.data(), password.size()), 0);
    EXPECT_NE(crypto_pwhash_str_verify(s.passwordHash.c_str(), "x", 1), 0);
    EXPECT_EQ(FileText().find("with blanks"), std::string::npos);
}

TEST_F(LocalApiSettingsTest, HostsAndOriginsAreLists) {
    EXPECT_TRUE(LoadLocalApiSettings(config_).hosts.empty());
    EXPECT_TRUE(LoadLocalApiSettings(config_).origins.empty());
    config_.SetValue(u"localapi", u"hosts", u"dialer.lan, CRM-Box  10.0.0.5");
    config_.SetValue(u"localapi", u"origins", u"http://crm.example,https://CRM.example:8443/");
    const LocalApiSettings s = LoadLocalApiSettings(config_);
    EXPECT_EQ(s.hosts, (std::vector<std::string>{"dialer.lan", "crm-box", "10.0.0.5"}));
    EXPECT_EQ(s.origins, (std::vector<std::string>{"http://crm.example", "https://crm.example:8443"}));
}

TEST_F(LocalApiSettingsTest, CredentialsThatCannotBeWrittenAreReported) {
    config_.SetIniPath(dir_.file("missing-folder/TovrilkaDialer.ini"));
    EXPECT_FALSE(SetApiCredentials(config_, u"dialer", u"pw"));
}

TEST_F(LocalApiSettingsTest, UnusableCredentialsAreNotStored) {
    EXPECT_FALSE(SetApiCredentials(config_, u"", u"pw"));
    EXPECT_FALSE(SetApiCredentials(config_, u"a:b", u"pw"));
    EXPECT_FALSE(SetApiCredentials(config_, u"user", u""));
    EXPECT_FALSE(LoadLocalApiSettings(config_).HasCredentials());
}

}  // namespace
}  // namespace tvk
