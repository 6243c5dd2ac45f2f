// The per-user runtime folder that holds the single-instance lock and its socket. Without
// XDG_RUNTIME_DIR it is a folder in the shared temporary folder, which another local user could
// make first: it is used only when it is the user's own private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test (nullopt: unset) and puts it back afterwards.
class ScopedEnv {
  public:
    // The old value is copied into a std::string at once, because a later setenv may overwrite the
    // string that getenv returned.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts the saved value back, or unsets the variable if it was absent, so later tests see the
    // environment as it was.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is deleted because two copies would each restore the variable when destroyed.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Not owned; the caller's string must outlive this object (string literals here).
    const char* name_;
    std::optional<std::string> old_;
};

// What exists at the fallback path before RuntimeFolder runs.
enum class Before { kNothing, kOwnOpenFolder, kOtherUsersFolder, kLinkToOwnFolder, kFile };

struct RuntimeCase {
    const char* name;
    Before before;
    bool usable;
};

class RuntimeFolderTable : public testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeFolderTable, OnlyTheUsersOwnPrivateFolder) {
    const RuntimeCase& c = GetParam();
    test::TempDir tmp;
    // With XDG_RUNTIME_DIR unset, the fallback is used; TMPDIR places it inside this test's own
    // folder, named after the effective uid.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", tmp.pathText());
    const std::string folder = tmp.file("tovrilka-" + std::to_string(::geteuid()));
    switch (c.before) {
        case Before::kNothing:
            break;
        case Before::kOwnOpenFolder:
            fs::create_directory(folder);
            // A world-open folder of the user's own is accepted; the checks at the end expect
            // RuntimeFolder to have closed it to 0700.
            fs::permissions(folder, fs::perms(0777));
            break;
        case Before::kOtherUsersFolder:
            // Handing a folder to another uid needs root, so other users skip this case.
            if (::geteuid() != 0)
                GTEST_SKIP() << "only root can make a folder that belongs to another user";
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms(0700));
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            break;
        case Before::kLinkToOwnFolder:
            fs::create_directory(tmp.file("elsewhere"));
            fs::permissions(tmp.file("elsewhere"), fs::perms(0700));
            // A link is rejected even when its target is a private folder of the user's own.
            fs::create_directory_symlink(tmp.file("elsewhere"), folder);
            break;
        case Before::kFile:
            std::ofstream(folder) << "x";
            break;
    }
    const Result<std::string> got = RuntimeFolder();
    if (!c.usable) {
        ASSERT_FALSE(got.ok());
        // The error must name the path it refused.
        EXPECT_NE(got.error().find(folder), std::string::npos) << got.error();
        return;
    }
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, folder);
    struct stat st {};
    // lstat examines the path itself without following a link.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // Masking with 0777 keeps only the permission bits, so other mode bits do not affect the
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(Fallback, RuntimeFolderTable,
                         testing::Values(RuntimeCase{"MadeWhenMissing", Before::kNothing, true},
                                         RuntimeCase{"OwnFolderIsClosed", Before::kOwnOpenFolder, true},
                                         RuntimeCase{"OtherUsersFolder", Before::kOtherUsersFolder, false},
                                         RuntimeCase{"Link", Before::kLinkToOwnFolder, false},
                                         RuntimeCase{"NotAFolder", Before::kFile, false}),
                         [](const testing::TestParamInfo<RuntimeCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(RuntimeFolder, XdgRuntimeDirIsTakenAsItIs) {
    test::TempDir tmp;
    // The expected result drops the trailing slash and adds no subfolder.
    ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.pathText() + "/");
    const Result<std::string> got = RuntimeFolder();
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, tmp.pathText());
}

}  // namespace
}  // namespace tvk
