/*
 * Tests what constructing the hub CMainWndUI does at start. The fixture builds a documents folder
 * and an install folder whose Data holds the template and location databases. Each start creates
 * the TovrilkaDialer tree, writes its paths into the ini, and copies the template only when the
 * user has no usable database. It also makes Rec and Data private, links orphaned recordings to
 * calls, and reads settings and accounts. Tests that need a second start destroy a first hub in an
 * inner block, so the second one finds the files the first left behind.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/app_folders.h"
#include "app/headless_shell.h"
#include "app/hub.h"
#include "common/text.h"
#include "messages/messages_host.h"
#include "support/temp_dir.h"
#include "support/wire_box.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;

// A documents folder and an install folder with the shipped Data files.
class StartupTest : public testing::Test {
  protected:
    void SetUp() override {
        docs_ = dir_.file("docs");
        // The install_ path ends in '/' so file names are appended directly, while docs_ has no
        // trailing slash.
        install_ = dir_.file("install") + "/";
        fs::create_directories(docs_);
        fs::create_directories(install_ + "Data");
        fs::copy_file(test::TemplateDbPath(), install_ + "Data/db_dialer.db");
        fs::copy_file(test::LocationDbPath(), install_ + "Data/MoblieAreacode.db");
    }
    // The folders are built anew on each call, so a test can change files between starts and the
    // next hub sees them.
    AppFolders Folders() { return AppFolders::Make(docs_, install_); }
    // Runs SQL on a database file through a separate connection, so a test can alter data the hub
    // reads or has open. The ASSERT ends only this helper, not the calling test.
    void Exec(const std::string& db, const std::string& sql) {
        sqlite3* raw = nullptr;
        sqlite3_open(db.c_str(), &raw);
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
    }

    test::TempDir dir_;
    std::string docs_, install_;
    // The loop_ member records armed timers for isTimerArmed, and shell_ counts show requests.
    // Both outlive every hub built in a test body.
    LoopMessageLoop loop_;
    HeadlessShell shell_;
};

TEST_F(StartupTest, FirstStartMakesTheTreeWritesTheKeysAndCopiesTheTemplate) {
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    const std::string root = docs_ + "/TovrilkaDialer/";
    for (const char* sub : {"", "Rec", "Data", "Log"})
        EXPECT_TRUE(fs::is_directory(root + sub)) << sub;
    EXPECT_TRUE(fs::exists(root + "Data/db_dialer.db"));
    // Each key holds its folder with a trailing slash, converted to UTF-16.
    EXPECT_EQ(hub.Ini().GetValue(u"selection_path", u"key_root"), U16(root));
    EXPECT_EQ(hub.Ini().GetValue(u"selection_path", u"key_data"), U16(root + "Data/"));
    EXPECT_EQ(hub.Ini().GetValue(u"selection_path", u"key_log"), U16(root + "Log/"));
    EXPECT_EQ(hub.Ini().GetValue(u"selection_path", u"key_rec"), U16(root + "Rec/"));
    EXPECT_TRUE(hub.Db().UserDb().IsOpen());
    EXPECT_EQ(hub.Settings().id, 1);
    EXPECT_TRUE(hub.Session().Stored().empty());
    // The lookup reads the location database from the install Data folder, so it works on a first
    // start.
    EXPECT_EQ(hub.Db().Location().Describe(u"13800138000"), u"移动|北京");
}

// Recordings and the user's data are private: Rec/ and Data/ are the user's alone, also when
// an older version made them open to everybody.
// The demo keeps its data in a folder of its own; its file choosers still open in the user's
// documents folder, and fall back to the folder of the data when that has gone.
TEST_F(StartupTest, FileChoosersOpenInTheUsersDocumentsWhereverTheDataIs) {
    const std::string demo = dir_.file("run/tovrilka-demo");
    fs::create_directories(demo + "/TovrilkaDialer");
    AppFolders folders = AppFolders::Make(demo, install_);
    // With no chooserStart set, the chooser falls back to the data folder, made absolute and
    // normalized.
    EXPECT_EQ(fs::path(DocumentsFolder(folders)), fs::absolute(demo).lexically_normal());
    folders.chooserStart = docs_;
    EXPECT_EQ(DocumentsFolder(folders), docs_);
    folders.chooserStart = docs_ + "/gone";
    // A chooserStart that no longer exists falls back the same way.
    EXPECT_EQ(fs::path(DocumentsFolder(folders)), fs::absolute(demo).lexically_normal());
}

TEST_F(StartupTest, RecAndDataFoldersAreTheUsersAlone) {
    const std::string root = docs_ + "/TovrilkaDialer/";
    // The first pass creates the folders. The second opens them to 0755 first and expects the next
    // start to narrow them back to 0700.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "made open by an older version" : "fresh");
        if (existing) {
            for (const char* sub : {"Rec", "Data"})
                fs::permissions(root + sub, fs::perms(0755));
        }
        CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
        for (const char* sub : {"Rec", "Data"})
            EXPECT_EQ(fs::status(root + sub).permissions() & fs::perms::all, fs::perms::owner_all) << sub;
    }
}

// After the first start copies the template, edits to the template no longer matter: the existing
// user database is kept and its ccode is read.
TEST_F(StartupTest, AnExistingUserDatabaseIsNeverReplaced) {
    { CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>()); }
    const std::string user = docs_ + "/TovrilkaDialer/Data/db_dialer.db";
    Exec(user, "update table_set set ccode='0571' where id=1");
    Exec(install_ + "Data/db_dialer.db", "update table_set set ccode='999' where id=1");
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_EQ(hub.Settings().ccode, u"0571");
}

// Of lastlogin values 1, 5 and 3, the highest, 5, selects "new" as the current account.
TEST_F(StartupTest, AccountsAreReadWithTheMostRecentPreselected) {
    { CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>()); }
    Exec(docs_ + "/TovrilkaDialer/Data/db_dialer.db",
         "insert into table_user(acount, lastlogin) values('old', 1), ('new', 5), ('mid', 3)");
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_EQ(hub.Session().Stored().size(), 3u);
    EXPECT_EQ(hub.Session().Current().acount, u"new");
}

// Without a template nothing is copied and no empty file is made, so the settings keep the
// record's own defaults.
TEST_F(StartupTest, MissingTemplateStartsWithDefaultsAndCreatesNoEmptyDatabase) {
    fs::remove(install_ + "Data/db_dialer.db");
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_FALSE(hub.Db().UserDb().IsOpen());
    EXPECT_FALSE(fs::exists(docs_ + "/TovrilkaDialer/Data/db_dialer.db"));
    EXPECT_EQ(hub.Settings().shortcut, 1);  // record defaults
    EXPECT_EQ(hub.Settings().remind_switch, 1);
    EXPECT_TRUE(hub.Session().Stored().empty());
}

// Text in the template's place is refused before copying. The first block's start leaves the Data
// folder behind, so the damaged user file below can be written into it.
TEST_F(StartupTest, DamagedTemplateIsNotCopiedAndDamagedUserDatabaseKeepsTheDefaults) {
    std::ofstream(install_ + "Data/db_dialer.db", std::ios::trunc) << "this is not a database, just text";
    {
        CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
        EXPECT_FALSE(hub.Db().UserDb().IsOpen());
        EXPECT_FALSE(fs::exists(docs_ + "/TovrilkaDialer/Data/db_dialer.db"));
    }
    std::ofstream(docs_ + "/TovrilkaDialer/Data/db_dialer.db") << "damaged user database";
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_FALSE(hub.Db().UserDb().IsOpen());
    EXPECT_EQ(hub.Settings().remind_switch, 1);  // the defaults, not zeros from a failed read
    EXPECT_EQ(hub.Settings().rec_contrl, 1);
}

// A user database that holds no tables at all (a 0-byte file, say) holds nothing to lose: the
// template takes its place. One that lacks some of the tables is damaged like any other: it is
// kept as it is, not used, and the settings keep their defaults instead of reading as zeros.
struct TablelessCase {
    // The name becomes the test's suffix.
    const char* name;
    std::string sql;  // run on a fresh file ("" leaves it at 0 bytes)
    // True when the template should take the file's place, which the test sees as the user
    // database being open.
    bool replaced;
};

class TablelessUserDatabase : public StartupTest, public testing::WithParamInterface<TablelessCase> {};

TEST_P(TablelessUserDatabase, ReplacedWhenEmptyElseKeptUnused) {
    const std::string user = docs_ + "/TovrilkaDialer/Data/db_dialer.db";
    fs::create_directories(docs_ + "/TovrilkaDialer/Data");
    // Truncating creates the file at 0 bytes. The SQL, when given, then runs on it through sqlite.
    std::ofstream(user, std::ios::trunc).close();
    if (!GetParam().sql.empty())
        Exec(user, GetParam().sql);
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_EQ(hub.Db().UserDb().IsOpen(), GetParam().replaced);
    EXPECT_EQ(hub.Settings().remind_switch, 1);  // the template's or the record's default, not 0
    EXPECT_EQ(hub.Settings().rec_contrl, 1);
    EXPECT_EQ(hub.Settings().shortcut, 1);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(user.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Only the template has table_log, so its presence shows whether the file was replaced.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "select count(*) from sqlite_master where name='table_log'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), GetParam().replaced ? 1 : 0);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

// In NoTables, setting user_version writes a database header with no tables. OnlySomeTables has
// table_set with a row whose other columns are null.
INSTANTIATE_TEST_SUITE_P(
    Start, TablelessUserDatabase,
    testing::Values(TablelessCase{"ZeroBytes", "", true},
                    TablelessCase{"NoTables", "pragma user_version=3", true},
                    TablelessCase{
                        "OnlySomeTables",
                        "create table table_set(id integer primary key, x text, fcode text, ccode text,"
                        " ip_switch integer, ip_no text, shortcut integer, remind_switch integer,"
                        " proxy_ip text, proxy_port text, rec_contrl integer, rec_auto integer);"
                        " insert into table_set(id) values(1)",
                        false}),
    [](const testing::TestParamInfo<TablelessCase>& p) { return std::string(p.param.name); });

// A recording cut off by a crash or a power loss is a playable file that no call-log row names.
// At start each such file is linked to its call: the same number, the newest call at or before
// the time in its name that has no recording yet.
TEST_F(StartupTest, RecordingsNoRowNamesAreLinkedToTheirCallsAtStart) {
    { CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>()); }
    // Rows get ids 1 to 6 in insert order. The 10-05-30 file goes to row 2, the newest call at or
    // before 10:05:30, so row 1 stays empty. The "(2)" file at 10:20 goes to row 3 whatever its
    // user and type. The 09-00-05 file is already named by row 4. The 09:30 file skips row 4 and
    // goes to row 5. The 07:00 file finds no earlier call, 999 matches no number, and the last two
    // files lack the name form.
    const std::string db = docs_ + "/TovrilkaDialer/Data/db_dialer.db";
    const std::string rec = docs_ + "/TovrilkaDialer/Rec/";
    Exec(db,
         "insert into table_log(user, phone, logtime, type, recordid) values"
         " ('', '13912345678', '2024/05/01 10:00:00', 3, ''),"                                 // 1
         " ('', '13912345678', '2024/05/01 10:05:00', 3, ''),"                                 // 2
         " ('A', '13912345678', '2024/05/01 10:10:00', 4, ''),"                                // 3
         " ('', '01012345678', '2024/05/01 09:00:00', 3, '2024-05-01 09-00-05 01012345678'),"  // 4
         " ('', '01012345678', '2024/05/01 08:00:00', 3, ''),"                                 // 5
         " ('', '62345678', '2024/05/01 11:00:00', 3, '')");                                   // 6
    for (const char* file :
         {"2024-05-01 10-05-30 13912345678.mp3", "2024-05-01 10-20-00 13912345678 (2).mp3",
          "2024-05-01 09-00-05 01012345678.mp3", "2024-05-01 09-30-00 01012345678.mp3",
          "2024-05-01 07-00-00 01012345678.mp3", "2024-05-01 11-00-00 999.mp3", "notes.txt", "x.mp3"})
        std::ofstream(rec + file) << "mp3";
    // On the second start every file is already named by a row, so the links must come out the
    // same.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start changes nothing");
        CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // The group_concat call joins the rows in id order into one string, so a single comparison
        // checks every link.
        ASSERT_EQ(sqlite3_prepare_v2(raw,
                                     "select group_concat(id || '=' || recordid, ',') from"
                                     " (select * from table_log order by id)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                  "1=,2=2024-05-01 10-05-30 13912345678,3=2024-05-01 10-20-00 13912345678 (2),"
                  "4=2024-05-01 09-00-05 01012345678,5=2024-05-01 09-30-00 01012345678,6=");
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
}

// With the location database gone, the user database is still read, numbers describe as unknown,
// and the install folder is not given a new file.
TEST_F(StartupTest, MissingLocationDatabaseStillReadsTheUserData) {
    fs::remove(install_ + "Data/MoblieAreacode.db");
    { CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>()); }
    Exec(docs_ + "/TovrilkaDialer/Data/db_dialer.db", "update table_set set ccode='0571' where id=1");
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_EQ(hub.Settings().ccode, u"0571");
    EXPECT_EQ(hub.Db().Location().Describe(u"13800138000"), u"未知号码");
    EXPECT_FALSE(fs::exists(install_ + "Data/MoblieAreacode.db"));
}

TEST_F(StartupTest, UnwritableDocumentsFolderStillStarts) {
    // Root ignores the permission bits, so the unwritable folder cannot be tested as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    ::chmod(docs_.c_str(), 0500);
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    EXPECT_FALSE(hub.Db().UserDb().IsOpen());
    ::chmod(docs_.c_str(), 0700);
}

// The first toggle saves and flips the value. After table_set is dropped the save fails, the
// toggle returns false and the value goes back to what it was.
TEST_F(StartupTest, ShortcutToggleRevertsWhenTheSaveFails) {
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    const int before = hub.Settings().shortcut;
    ASSERT_TRUE(hub.ToggleShortcut());
    EXPECT_NE(hub.Settings().shortcut, before);
    Exec(docs_ + "/TovrilkaDialer/Data/db_dialer.db", "drop table table_set");
    const int now = hub.Settings().shortcut;
    EXPECT_FALSE(hub.ToggleShortcut());
    EXPECT_EQ(hub.Settings().shortcut, now);
}

TEST_F(StartupTest, RemindersAreArmedByNoteLoadsAndEndedByTeardown) {
    // The hub is held in a unique_ptr so the test can destroy it midway and observe its teardown.
    auto hub =
        std::make_unique<CMainWndUI>(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    CTvkDataNote note;
    // The note is due an hour from now. In a fresh database it gets id 1, so its timer is
    // kTimerNoteBase + 1.
    note.notetime = ToU16(std::time(nullptr) + 3600);
    ASSERT_TRUE(hub->Db().Notes().Add(note));
    hub->NoteBook().LoadNotes();
    ASSERT_EQ(hub->ReminderList(), std::set<int>{1});
    EXPECT_TRUE(loop_.isTimerArmed(kTimerNoteBase + 1));
    std::ofstream(docs_ + "/TovrilkaDialer/dialercookie.txt") << "cookie";
    // Destroying the hub disarms the note timer and removes the cookie file from the root folder.
    hub.reset();
    EXPECT_FALSE(loop_.isTimerArmed(kTimerNoteBase + 1));
    EXPECT_FALSE(fs::exists(docs_ + "/TovrilkaDialer/dialercookie.txt"));
}

TEST_F(StartupTest, AShowRequestReachesTheShell) {
    CMainWndUI hub(loop_, shell_, Folders(), std::make_unique<test::ListDiscovery>());
    hub.OnShowRequest();
    EXPECT_EQ(shell_.showRequests(), 1);
}

}  // namespace
}  // namespace tvk
