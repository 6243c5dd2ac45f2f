// The account's data and the cloud: whose a reply is, what a backup reads, what a restore adds,
// what a restore's writes take with them, whose records each page shows, what every failing
// request says, what is kept of a password, and the reminders of an account that was away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/cloud_account.h"
#include "app/contacts_hub.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "support/cloud_flows.h"

namespace tvk {
namespace {

using test::CloudFlows;
using test::kLoginReply;
using test::RawHttpServer;

// The account that the fixture's LogIn() ends up with, as the checks on acount '13800138000' show;
// kAccountB is the phone in kLoginReplyB.
constexpr const char16_t* kAccountA = u"13800138000";
constexpr const char16_t* kAccountB = u"13900139000";
// The log-in reply for kAccountB: its id 43 becomes UserId() "43", and its nick_name is what the
// screen shows once B is logged in.
constexpr const char* kLoginReplyB =
    R"({"code":1,"msg":"ok","data":{"id":43,"phone":"13900139000","email":"","nick_name":"李四"}})";

// One contact as a restore reply carries it; both fields are pasted into the JSON as they are, so
// they must hold no quote or backslash.
struct Person {
    std::string name, phone;
};

// Builds a successful restore reply with one object per person, with ids numbered from 1 in order.
// For example, {{"甲","1"}} gives {"code":1,"msg":"ok","data":[{"id":1,"name":"甲","phone":"1"}]},
// and an empty list gives "data":[].
std::string RestoreReply(const std::vector<Person>& people) {
    std::string data;
    int id = 0;
    for (const Person& p : people) {
        // data is empty only before the first object, so every object after it is preceded by a
        // comma.
        data += (data.empty() ? "" : ",") + std::string("{\"id\":") + std::to_string(++id) + ",\"name\":\"" +
                p.name + "\",\"phone\":\"" + p.phone + "\"}";
    }
    return "{\"code\":1,\"msg\":\"ok\",\"data\":[" + data + "]}";
}

// Makes count distinct people named n0, n1, and so on, with phone "137" followed by 10000000+i;
// for example, i=5 gives "n5" and "13710000005".
std::vector<Person> Numbered(int count) {
    std::vector<Person> people;
    for (int i = 0; i < count; ++i)
        people.push_back({"n" + std::to_string(i), "137" + std::to_string(10000000 + i)});
    return people;
}

// Adds a second account's log-in, a flow runner and readers of backup bodies, notices and the
// database file to CloudFlows.
class AccountData : public CloudFlows {
  protected:
    // Queues reply, opens the log-in panel and logs in as acount with the password "secret1". It
    // then asserts that exactly one more flow ended and that it was a successful log-in.
    void LogInAs(const std::u16string& acount, const char* reply, bool remember = false) {
        server_.QueueJson(reply);
        cloud().OpenAccountWindow(AccountPanel::kLogin);
        cloud().Login({acount, u"secret1", remember, false});
        // ended_ grows by one per finished flow, so waiting for its size plus one waits for this
        // log-in alone.
        ASSERT_TRUE(WaitFlows(ended_.size() + 1));
        ASSERT_EQ(ended_.back(), std::make_pair(CloudFlow::kLogin, true));
    }
    // Runs a flow started by `start` to its end; returns whether it succeeded.
    bool Run(const std::function<void()>& start) {
        // Counting the ended flows before start() lets Run tell its own flow's end apart from
        // earlier ones.
        const size_t before = ended_.size();
        start();
        EXPECT_TRUE(Until([&] { return ended_.size() > before; }, 20));
        // If nothing ended before the wait gave up, the size check fails first, so an earlier
        // flow's result is never returned.
        return ended_.size() > before && ended_.back().second;
    }
    // The contacts a backup sent (each object of its JSON has one "name").
    static size_t ContactsIn(const std::string& body) {
        // Counts each "\"name\" : " key in the backup body; the next search starts at at + 1, so
        // every occurrence is counted once.
        size_t n = 0;
        for (size_t at = body.find("\"name\" : "); at != std::string::npos;
             at = body.find("\"name\" : ", at + 1))
            ++n;
        return n;
    }
    bool Noticed(const std::u16string& text) const {
        for (const auto& n : Notices()) {
            if (n == text)
                return true;
        }
        return false;
    }
    // The database file under docs_; the damaged-page test writes into it directly.
    std::string DbPath() const { return docs_ + "/TovrilkaDialer/Data/db_dialer.db"; }
};

// ---- a reply belongs to the account and the request that started it ----------------------------

TEST_F(AccountData, ARestoreThatAnswersAfterLogOutStoresNothingForAnyone) {
    // The restore request follows the log-in as the second request, so waiting for two requests
    // means A's restore is in flight when A logs out.
    LogIn();
    server_.QueueJson(RestoreReply({{"甲", "13700000001"}, {"乙", "13700000002"}}));
    cloud().Restore();
    ASSERT_TRUE(server_.WaitRequests(2));
    cloud().Logout();  // before the reply is handed to the loop
    // A different account logs in on the same client, so any record A's late reply stored would be
    // visible here.
    LogInAs(kAccountB, kLoginReplyB);
    // B's own restore goes out on the same client after A's: once it ended, A's reply was handled.
    server_.QueueJson(R"({"code":1,"msg":"ok","data":[]})");
    const size_t before = ended_.size();
    cloud().Restore();
    ASSERT_TRUE(Until([&] {
        return ended_.size() > before && ended_.back() == std::make_pair(CloudFlow::kRestore, true);
    }));
    // Neither A's two contacts nor anything from B's empty copy may have been stored.
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_FALSE(Noticed(u"同步联系人成功"));
    EXPECT_FALSE(screen().Busy());
}

TEST_F(AccountData, ALogOutDuringTheStoreOfARestoreStopsAndUndoesIt) {
    LogIn();
    // 20000 contacts make the store take long enough for Storing() to be seen true before the
    // log-out.
    server_.QueueJson(RestoreReply(Numbered(20000)));
    cloud().Restore();
    ASSERT_TRUE(Until([&] { return cloud().Storing(); }));
    cloud().Logout();
    ASSERT_TRUE(Until([&] { return !cloud().Storing(); }));
    // Once storing has stopped, this delivers the restore's end to the loop before the checks run.
    loop_.runPending();
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kRestore, false));
    EXPECT_FALSE(Noticed(u"同步联系人成功"));
    EXPECT_FALSE(screen().Busy());
}

// Both log-in replies are queued in order, and the server answers them in order: A's request gets
// kLoginReply and B's gets kLoginReplyB.
TEST_F(AccountData, ALogInReplyCompletesOnlyTheLogInThatAskedForIt) {
    server_.QueueJson(kLoginReply);
    server_.QueueJson(kLoginReplyB);
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({kAccountA, u"secret1", false, false});
    cloud().Login({kAccountB, u"secret2", false, false});
    ASSERT_TRUE(WaitFlows(2));
    // A's log-in ends as failed even though its reply said ok, because B's later log-in took its
    // place.
    EXPECT_EQ(ended_, (std::vector<std::pair<CloudFlow, bool>>{{CloudFlow::kLogin, false},
                                                               {CloudFlow::kLogin, true}}));
    EXPECT_EQ(hub_->Session().Current().acount, kAccountB);
    EXPECT_EQ(hub_->Db().UserDb().Account(), kAccountB);
    EXPECT_EQ(screen().Nickname(), u"李四");
    EXPECT_EQ(cloud().UserId(), u"43");
    // A's reply left no row in table_user.
    EXPECT_EQ(Scalar("select count(*) from table_user where acount='13800138000'"), "0");
}

// ---- a backup sends the whole book or nothing -------------------------------------------------

TEST_F(AccountData, ABackupThatCannotReadTheWholeBookUploadsNothing) {
    LogIn();
    // Fills the book with 10000 contacts of the account, each with a 40-digit email, so the table
    // spans many leaf pages.
    Scalar(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
        "insert into table_contact(user, name, phone, email) select '13800138000', 'c' || i,"
        " '139' || printf('%08d', i), printf('%040d', i) from n");
    // Truncating the WAL moves every page into the main file, so the bytes overwritten below are
    // the ones SQLite reads next.
    Scalar("pragma wal_checkpoint(truncate)");
    // One leaf page of the book in the middle of it is damaged.
    const std::string page = Scalar(
        "select pageno from dbstat where name='table_contact' and pagetype='leaf' order by pageno"
        " limit 1 offset (select count(*) / 2 from dbstat where name='table_contact' and pagetype='leaf')");
    // The page comes from the dbstat virtual table: the leaf at offset count/2 among
    // table_contact's leaves in page order.
    ASSERT_FALSE(page.empty());
    const long pageSize = std::stol(Scalar("pragma page_size"));
    {
        std::fstream f(DbPath(), std::ios::in | std::ios::out | std::ios::binary);
        // Page numbers start at 1, so page p begins at byte (p-1)*pageSize; for example, page 3 of
        // 4096-byte pages starts at 8192.
        f.seekp((std::stol(page) - 1) * pageSize);
        const std::string garbage(static_cast<size_t>(pageSize), '\xff');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    // The backup must fail without uploading, because only part of the book could be read.
    EXPECT_FALSE(Run([&] { cloud().Backup(); }));
    EXPECT_EQ(ended_.back().first, CloudFlow::kBackup);
    EXPECT_EQ(server_.Requests().size(), 1u);  // the log-in only
    EXPECT_EQ(Notices().back(), u"备份联系人失败:无法读取联系人");
    EXPECT_FALSE(screen().Busy());
}

// ---- what a restore adds ----------------------------------------------------------------------

TEST_F(AccountData, RestoreAddsWhatTheBookLacksSoABackupAfterItNeverShrinksTheCloudCopy) {
    LogIn();
    // A contact the book already holds, equal to the 戊 entry of the cloud copy.
    CTvkDataContact own;
    own.name = u"戊";
    own.phone = u"13700000005";
    ASSERT_TRUE(hub_->Db().Contacts().Add(own));
    // No number twice; one number under two names; a number without a name; a contact the book
    // already has; the same contact twice.
    const std::vector<Person> cloudCopy = {{"甲", ""},
                                           {"乙", ""},
                                           {"丙", "13700000001"},
                                           {"丁", "13700000001"},
                                           {"", "13700000002"},
                                           {"戊", "13700000005"},
                                           {"己", "13700000006"},
                                           {"己", "13700000006"}};
    // Each round must leave eight contacts, as many as the cloud copy has entries, so the second
    // restore of the same copy adds nothing.
    for (int round = 0; round < 2; ++round) {
        server_.QueueJson(RestoreReply(cloudCopy));
        ASSERT_TRUE(Run([&] { cloud().Restore(); })) << "round " << round;
        EXPECT_EQ(Scalar("select count(*) from table_contact"), "8") << "round " << round;
    }
    EXPECT_EQ(Scalar("select count(*) from table_contact where phone='13700000001'"), "2");
    EXPECT_EQ(Scalar("select count(*) from table_contact where phone=''"), "2");
    EXPECT_EQ(Scalar("select count(*) from table_contact where phone='13700000002' and name=''"), "1");
    // Every restored contact belongs to the logged-in account.
    EXPECT_EQ(Scalar("select count(*) from table_contact where user<>'13800138000'"), "0");
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    ASSERT_TRUE(Run([&] { cloud().Backup(); }));
    // The backup sends as many contacts as the cloud copy held, so restoring and then backing up
    // never shrinks the cloud copy.
    EXPECT_EQ(ContactsIn(server_.Requests().back().body), cloudCopy.size());
}

// ---- a restore's writes are its own -----------------------------------------------------------

TEST_F(AccountData, WritesMadeDuringARestoreStayWhenTheRestoreIsUndone) {
    LogIn();
    // This trigger aborts the insert of the contact named 坏, which comes after 20000 others, so
    // the restore fails late in its store and must undo all it added.
    Scalar(
        "create trigger refuse before insert on table_contact when new.name='坏' "
        "begin select raise(abort, 'refused'); end");
    std::vector<Person> people = Numbered(20000);
    people.push_back({"坏", "13600000000"});
    server_.QueueJson(RestoreReply(people));
    cloud().Restore();
    ASSERT_TRUE(Until([&] { return cloud().Storing(); }));
    // This note is written while the store runs; undoing the restore must not take it away.
    CTvkDataNote note;
    note.phone = u"13500000000";
    note.content = u"written meanwhile";
    ASSERT_TRUE(hub_->Db().Notes().Add(note));
    // Two ended flows: the log-in and the failed restore.
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kRestore, false));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_EQ(Scalar("select content from table_note"), "written meanwhile");
}

TEST_F(AccountData, ABackupDuringARestoreSendsTheBookWithoutOrWithAllOfIt) {
    LogIn();
    // Replies are queued in request order: the restore's first, then the backup's.
    server_.QueueJson(RestoreReply(Numbered(20000)));
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().Restore();
    ASSERT_TRUE(Until([&] { return cloud().Storing(); }));
    cloud().Backup();
    // Three flows and three requests: the log-in, the restore and the backup.
    ASSERT_TRUE(WaitFlows(3));
    ASSERT_TRUE(server_.WaitRequests(3));
    const size_t sent = ContactsIn(server_.Requests().back().body);
    EXPECT_TRUE(sent == 1 || sent == 20000) << sent;  // an empty book is sent as one empty contact
    // The restore still stores all 20000 contacts after the backup.
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "20000");
}

// ---- whose records each page shows ------------------------------------------------------------

// Records made while nobody was logged in belong to the first account that logs in on this PC
// when its user agrees (asked once); else they stay with nobody. Either way the contacts page,
// the notes page, the names of calls, backup and clear all see the same records.
struct AdoptCase {
    const char* name;
    // The answer the confirmation question gets at the first log-in.
    bool agree;
    size_t shownWhileLoggedIn;  // of the contact added before the log-in
    size_t shownAfterLogOut;
};

class AccountScopes : public AccountData, public testing::WithParamInterface<AdoptCase> {};

TEST_P(AccountScopes, ThePageShowsWhatBackupSendsAndClearRemoves) {
    const AdoptCase& c = GetParam();
    // Added while nobody is logged in, together with a note on the same phone.
    CTvkDataContact before;
    before.name = u"早";
    before.phone = u"13700000001";
    ASSERT_TRUE(hub_->Db().Contacts().Add(before));
    CTvkDataNote note;
    note.phone = u"13700000001";
    note.content = u"early note";
    ASSERT_TRUE(hub_->Db().Notes().Add(note));

    // Set before LogIn so that the single question gets this answer.
    shell_.setConfirmationAnswer(c.agree);
    LogIn();
    EXPECT_EQ(shell_.questions().size(), 1u);
    CTvkDataContact during;
    during.name = u"晚";
    during.phone = u"13700000002";
    ASSERT_TRUE(hub_->Db().Contacts().Add(during));

    // The list includes during, so it holds shownWhileLoggedIn + 1 contacts: 2 when the user
    // agreed and 1 when declined.
    const size_t shown = hub_->Db().Contacts().List().size();
    EXPECT_EQ(shown, c.shownWhileLoggedIn + 1);
    EXPECT_EQ(hub_->Db().Notes().List().notes.size(), c.shownWhileLoggedIn);
    CTvkDataCallLog call;
    call.phone = u"13700000001";
    // A call to the early phone is named only when the early contact was adopted.
    const auto named = hub_->Contacts().WithContactNames(std::vector<CTvkDataCallLog>{call});
    EXPECT_EQ(named[0].name, c.shownWhileLoggedIn ? u"早" : u"");
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    ASSERT_TRUE(Run([&] { cloud().Backup(); }));
    EXPECT_EQ(ContactsIn(server_.Requests().back().body), shown);

    // Another account logging in later is not asked again.
    cloud().Logout();
    // With nobody logged in, the early contact shows only when it was declined.
    EXPECT_EQ(hub_->Db().Contacts().List().size(), c.shownAfterLogOut);
    LogInAs(kAccountB, kLoginReplyB);
    EXPECT_EQ(shell_.questions().size(), 1u);
    // B sees none of A's or nobody's contacts.
    EXPECT_EQ(hub_->Db().Contacts().List().size(), 0u);
    cloud().Logout();

    LogIn();
    // A's clear removes only A's contacts: after the log-out, nobody's count is the same as before
    // the clear.
    ASSERT_TRUE(hub_->Contacts().ClearContacts());
    EXPECT_TRUE(hub_->Db().Contacts().List().empty());
    cloud().Logout();
    EXPECT_EQ(hub_->Db().Contacts().List().size(), c.shownAfterLogOut);
}

INSTANTIATE_TEST_SUITE_P(Cloud, AccountScopes,
                         testing::Values(AdoptCase{"Agreed", true, 1, 0}, AdoptCase{"Declined", false, 0, 1}),
                         [](const testing::TestParamInfo<AdoptCase>& p) { return p.param.name; });

// ---- every failing request says why -----------------------------------------------------------

struct FailureCase {
    const char* name;
    CloudFlow flow;
    RawHttpServer::Answer answer;
    std::u16string notice;
    bool stillLoggedIn;
};

class FailingRequests : public AccountData, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailingRequests, SayWhyAndTheLogInFollowsTheService) {
    const FailureCase& c = GetParam();
    LogIn();
    server_.Queue(c.answer);
    // kBackup starts a backup; any other flow starts a restore.
    EXPECT_FALSE(Run([&] { c.flow == CloudFlow::kBackup ? cloud().Backup() : cloud().Restore(); }));
    EXPECT_EQ(ended_.back().first, c.flow);
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back(), c.notice);
    EXPECT_FALSE(screen().Busy());
    EXPECT_EQ(shell_.loggedIn(), c.stillLoggedIn);
    // A lost session also empties the user database's account.
    EXPECT_EQ(hub_->Db().UserDb().Account(), c.stillLoggedIn ? kAccountA : u"");
}

// Wraps body as an ordinary JSON reply of the fake server.
RawHttpServer::Answer Json(const std::string& body) {
    return {RawHttpServer::Action::kReply, RawHttpServer::Json(body)};
}

// kSilent lets the request time out and kClose drops the connection; only the code-0 log-in
// message ends the session, as the false flag of the last two cases shows.
INSTANTIATE_TEST_SUITE_P(
    Cloud, FailingRequests,
    testing::Values(FailureCase{"SlowRestore",
                                CloudFlow::kRestore,
                                {RawHttpServer::Action::kSilent, {}},
                                u"网络超时，请稍后再试......",
                                true},
                    FailureCase{"DroppedBackup",
                                CloudFlow::kBackup,
                                {RawHttpServer::Action::kClose, {}},
                                u"与服务器的连接中断，请稍后再试",
                                true},
                    FailureCase{"DroppedRestore",
                                CloudFlow::kRestore,
                                {RawHttpServer::Action::kClose, {}},
                                u"与服务器的连接中断，请稍后再试",
                                true},
                    FailureCase{"NotJson", CloudFlow::kRestore, Json("<html>busy</html>"),
                                u"服务器的回复无法识别", true},
                    FailureCase{"BackupSessionLost", CloudFlow::kBackup,
                                Json(R"({"code":0,"msg":"请先登录"})"), u"登录已失效，请重新登录", false},
                    FailureCase{"RestoreSessionLost", CloudFlow::kRestore,
                                Json(R"({"code":0,"msg":"请先登录"})"), u"登录已失效，请重新登录", false}),
    [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

// ---- what is kept of a password ---------------------------------------------------------------

TEST_F(AccountData, ThePasswordHashIsKeptOnlyWhileTheAccountAsksToBeRemembered) {
    // The flag of LogIn is remember: a hash is stored only when it is true, unticking clears it,
    // and logging out clears it as well.
    LogIn(false);
    EXPECT_EQ(Scalar("select password from table_user"), "");
    LogIn(true);
    EXPECT_EQ(Scalar("select password from table_user"), md5Hex("secret1"));
    LogIn(false);  // unticked
    EXPECT_EQ(Scalar("select password from table_user"), "");
    LogIn(true);
    cloud().Logout();
    EXPECT_EQ(Scalar("select password from table_user"), "");
    // The local password of the lock screen stays.
    EXPECT_TRUE(VerifyPassword(Scalar("select passwordlocal from table_user"), "secret1"));
}

// ---- reminders of an account that was away ----------------------------------------------------

TEST_F(AccountData, AReminderThatCameDueWhileAnotherAccountWasLoggedInShowsWhenItsAccountLogsIn) {
    LogIn();
    CTvkDataNote note;
    note.phone = u"13700000001";
    note.content = u"call back";
    // Due two seconds from now, in epoch seconds as text.
    note.notetime = ToU16(static_cast<int64_t>(std::time(nullptr) + 2));
    ASSERT_TRUE(hub_->Db().Notes().Add(note));
    // The only note in the table, so this is its id.
    const int noteId = std::stoi(Scalar("select id from table_note"));
    // Armed while A is logged in.
    hub_->ArmNoteReminders();
    cloud().Logout();
    LogInAs(kAccountB, kLoginReplyB);
    // Its time comes while B is logged in: not shown to B.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
    // Runs the loop for 3.5 s, past the due time, with a 5 s cap.
    loop_.runUntil([&] { return std::chrono::steady_clock::now() > until; }, std::chrono::seconds(5));
    EXPECT_TRUE(shell_.reminders().empty());
    cloud().Logout();
    LogIn();
    // After A logs back in, this lets the held reminder reach the shell.
    loop_.runPending();
    EXPECT_EQ(shell_.reminders(), std::vector<int>{noteId});
}

}  // namespace
}  // namespace tvk
