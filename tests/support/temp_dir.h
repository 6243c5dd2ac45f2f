#pragma once
// A fresh folder per test, removed afterwards, and a copy of the template user database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tvk::test {

class TempDir {
  public:
    TempDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("tvk_" + std::to_string(::getpid()) + "_" +
                 (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x"));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string pathText() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The template database and number-location database the build made (paths from CTest).
inline std::string TemplateDbPath() {
    const char* p = std::getenv("TVK_TEMPLATE_DB");
    return p ? p : "";
}
inline std::string LocationDbPath() {
    const char* p = std::getenv("TVK_LOCATION_DB");
    return p ? p : "";
}

// Copies the template into the folder and returns the copy's path.
inline std::string CopyTemplate(const TempDir& dir, const std::string& name = "db_dialer.db") {
    const std::string to = dir.file(name);
    std::filesystem::copy_file(TemplateDbPath(), to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

}  // namespace tvk::test
