/*
 * Exercises CFileConfig, an INI store of UTF-16 values keyed by section and key, against a real
 * file in a temporary directory of each test's own. SetValue rewrites the file and GetValue reads
 * it back, so the tests check both the text on disk and round trips, including files written by
 * other programs, unwritable paths, file permissions and temporary names.
 */
#include "common/file_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tvk {
namespace {

class FileConfigTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep directories apart between concurrent test processes
        // and between tests, so TearDown's remove_all touches only this test's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("tvk_ini_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        config_.SetIniPath((dir_ / "TovrilkaDialer.ini").string());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Reads the raw bytes on disk so a test can check the layout itself, not just what GetValue
    // returns.
    std::string FileText() {
        std::ifstream in(config_.IniPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path dir_;
    CFileConfig config_;
};

TEST_F(FileConfigTest, MissingFileSectionOrKeyReadsEmpty) {
    // A missing file reads empty, before EnsureIniFile is ever called.
    EXPECT_EQ(config_.GetValue(u"selection_path", u"key_root"), u"");
    ASSERT_TRUE(config_.EnsureIniFile());
    EXPECT_TRUE(std::filesystem::exists(config_.IniPath()));
    config_.SetValue(u"a", u"k", u"v");
    EXPECT_EQ(config_.GetValue(u"a", u"other"), u"");
    EXPECT_EQ(config_.GetValue(u"b", u"k"), u"");
}

TEST_F(FileConfigTest, ValuesRoundTripWithQuotesChineseEmojiAndBlanks) {
    const std::u16string values[] = {
        u"/home/张三/文档/TovrilkaDialer/", u"it's \"quoted\"",  u"\"wrapped\"", u"'single'",
        u"  leading and trailing  ",        u"emoji \U0001F600", u"a=b;c",       u""};
    int i = 0;
    for (const auto& v : values)
        config_.SetValue(u"s", u"k" + std::u16string(1, char16_t(u'0' + i++)), v);
    i = 0;
    for (const auto& v : values)
        EXPECT_EQ(config_.GetValue(u"s", u"k" + std::u16string(1, char16_t(u'0' + i++))), v);
}

TEST_F(FileConfigTest, WritesReplaceInPlaceAndAppendToTheRightSection) {
    config_.SetValue(u"selection_path", u"key_root", u"r1");
    config_.SetValue(u"selection_tempcontacts", u"key_name", u"A");
    config_.SetValue(u"selection_path", u"key_data", u"d1");
    // Writing an existing key under differently cased names replaces it in place rather than
    // appending a second entry.
    config_.SetValue(u"SELECTION_PATH", u"KEY_ROOT", u"r2");  // names compare without case
    EXPECT_EQ(FileText(),
              "[selection_path]\nkey_root=r2\nkey_data=d1\n[selection_tempcontacts]\nkey_name=A\n");
    EXPECT_EQ(config_.GetValue(u"Selection_Path", u"Key_Data"), u"d1");
}

TEST_F(FileConfigTest, ReadsFilesOtherSoftwareWrote) {
    {
        std::ofstream out(config_.IniPath());
        // CRLF line endings, a comment line, padded section and key names, and a quoted value
        // ending in a backslash; the quotes are stripped and the blanks around them ignored.
        out << "; comment\r\n[ selection_path ]\r\n  key_rec = \"C:\\Rec\\\" \r\nkey_log=x\r\n";
    }
    EXPECT_EQ(config_.GetValue(u"selection_path", u"key_rec"), u"C:\\Rec\\");
    EXPECT_EQ(config_.GetValue(u"selection_path", u"key_log"), u"x");
}

TEST_F(FileConfigTest, LongValuesReadBackCutTo259Units) {
    // Values up to 259 units read back whole; anything longer comes back cut to its first 259
    // units.
    for (size_t len : {258u, 259u, 260u, 400u}) {
        const std::u16string v(len, u'长');
        config_.SetValue(u"s", u"k", v);
        EXPECT_EQ(config_.GetValue(u"s", u"k"), v.substr(0, 259)) << len;
    }
}

TEST_F(FileConfigTest, UnwritableFileIsReportedAndChangesNothing) {
    // The folder is never created, so neither creating the file nor writing to it can succeed.
    config_.SetIniPath((dir_ / "missing-folder" / "x.ini").string());
    EXPECT_FALSE(config_.EnsureIniFile());
    EXPECT_FALSE(config_.SetValue(u"s", u"k", u"v"));
    EXPECT_EQ(config_.GetValue(u"s", u"k"), u"");
}

// The INI file keeps the API user and its password hash: only the user may read it.
TEST_F(FileConfigTest, FileIsTheUsersAlone) {
    auto mode = [&] {
        return std::filesystem::status(config_.IniPath()).permissions() & std::filesystem::perms::all;
    };
    ASSERT_TRUE(config_.EnsureIniFile());
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Loosening the mode by hand checks that a later write puts it back to owner read and write.
    std::filesystem::permissions(config_.IniPath(), std::filesystem::perms(0644));
    ASSERT_TRUE(config_.SetValue(u"localapi", u"user", u"crm"));
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Each write goes through a temporary file of its own: a leftover (or another writer's) file
// beside the INI file cannot block it or be written into.
TEST_F(FileConfigTest, WritesDoNotShareATemporaryName) {
    // A directory and a foreign file occupy the obvious temporary names; the write must avoid
    // both.
    std::filesystem::create_directories(config_.IniPath() + ".tmp");
    std::ofstream(config_.IniPath() + ".part") << "someone else's";
    ASSERT_TRUE(config_.SetValue(u"s", u"k", u"v"));
    EXPECT_EQ(config_.GetValue(u"s", u"k"), u"v");
    // Three entries: the INI file plus the two planted names, so nothing else may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              3)
        << "a temporary file was left behind";
}

}  // namespace
}  // namespace tvk
