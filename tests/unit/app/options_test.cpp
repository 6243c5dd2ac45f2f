/*
 * Tests ParseOptions, which turns a command line into an AppOptions record. Each case goes through
 * Parse, which builds an argv the way main receives it. The tests check two things: that every
 * accepted option lands in its own field, and that values or combinations the program cannot use
 * make the Result fail rather than being dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/app_options.h"

namespace tvk {
namespace {

// The vector is taken by value, so putting the program name at index 0 leaves the caller's list
// untouched and the options start at argv[1].
Result<AppOptions> Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tovrilka-dialer");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, ReadsEveryOption) {
    // The serial value is split at its commas into two paths. A management port of 0 is accepted.
    // The lookup value keeps its inner space because it arrives as one argv entry.
    auto o = Parse({"--headless", "--demo", "--serial", "/dev/pts/3,/dev/pts/4", "--http-port", "18080",
                    "--mgmt-port", "0", "--lookup", "+86 138", "--log-level", "debug"});
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->demo);
    EXPECT_EQ(o->serialPaths, (std::vector<std::string>{"/dev/pts/3", "/dev/pts/4"}));
    EXPECT_EQ(o->httpPort, 18080);
    EXPECT_EQ(o->mgmtPort, 0);
    EXPECT_EQ(o->lookup, "+86 138");
    EXPECT_EQ(o->logLevel, "debug");
}

TEST(Options, RefusesWhatItCannotUse) {
    // Each list must fail: a port above 65535, a port with trailing characters, an option missing
    // its value, three serial paths where two are read, an empty serial path and an unknown
    // option.
    for (auto args : std::vector<std::vector<const char*>>{{"--http-port", "70000"},
                                                           {"--http-port", "80x"},
                                                           {"--mgmt-port"},
                                                           {"--serial", "a,b,c"},
                                                           {"--serial", ""},
                                                           {"--bogus"}}) {
        EXPECT_FALSE(Parse(args).ok()) << args[0];
    }
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

TEST(Options, CloudFlowsNeedTheirAccount) {
    // A backup needs an account. The check-update action that follows is accepted without one.
    auto o = Parse({"--cloud", "backup", "--account", "13800138000"});
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->cloudAction, "backup");
    EXPECT_EQ(o->account, "13800138000");
    EXPECT_TRUE(Parse({"--cloud", "check-update"}).ok());
    // Registering needs a nickname besides the account, and the nickname's UTF-8 bytes come back
    // unchanged.
    o = Parse({"--cloud", "register", "--account", "13800138000", "--nickname", "张三"});
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->nickname, "张三");
    // These are refused: login without an account, an unknown action, no action, register without
    // a nickname, and an empty account.
    for (auto args : std::vector<std::vector<const char*>>{{"--cloud", "login"},
                                                           {"--cloud", "upload", "--account", "1"},
                                                           {"--cloud"},
                                                           {"--cloud", "register", "--account", "1"},
                                                           {"--cloud", "login", "--account", ""}}) {
        EXPECT_FALSE(Parse(args).ok()) << args.size();
    }
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

TEST(Options, ContactsImportAndExport) {
    // The --dry-run flag may come before --contacts. The --map pairs are kept in the order given,
    // 3 before 1, not sorted.
    auto o = Parse({"--dry-run", "--contacts", "import", "book.csv", "--same-number", "update", "--map",
                    "3=phone,1=name"});
    ASSERT_TRUE(o.ok()) << o.error();
    ASSERT_TRUE(o->contacts);
    EXPECT_TRUE(o->contacts->import);
    EXPECT_EQ(o->contacts->path, "book.csv");
    EXPECT_TRUE(o->contacts->dryRun);
    EXPECT_EQ(o->contacts->sameNumber, "update");
    EXPECT_EQ(o->contacts->map, (std::vector<std::pair<int, std::string>>{{3, "phone"}, {1, "name"}}));
    // Export without further options gets the defaults: no dry run, and "skip" for numbers already
    // present.
    o = Parse({"--contacts", "export", "out.vcf"});
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_FALSE(o->contacts->import);
    EXPECT_FALSE(o->contacts->dryRun);
    EXPECT_EQ(o->contacts->sameNumber, "skip");
    // These are refused: no path, an unknown mode, an empty path, --dry-run without contacts or
    // with export, an unknown --same-number value, column 0, an unknown field name, and a map
    // entry without '='.
    for (auto args :
         std::vector<std::vector<const char*>>{{"--contacts", "import"},
                                               {"--contacts", "merge", "a.vcf"},
                                               {"--contacts", "import", ""},
                                               {"--dry-run"},
                                               {"--contacts", "export", "a.vcf", "--dry-run"},
                                               {"--contacts", "import", "a.csv", "--same-number", "keep"},
                                               {"--contacts", "import", "a.csv", "--map", "0=name"},
                                               {"--contacts", "import", "a.csv", "--map", "2=fax"},
                                               {"--contacts", "import", "a.csv", "--map", "x"}}) {
        // The last argument names the failing case in the message.
        EXPECT_FALSE(Parse(args).ok()) << args.back();
    }
}

}  // namespace
}  // namespace tvk
