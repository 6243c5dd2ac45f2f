// SMS, templates and notes as the hub keeps them: what the SMS and notes pages and their dialogs
// ask (MessagesHost, NotesHost), the refusals, what is stored, which page reloads, and the note
// reminders on the hub's timers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/text.h"
#include "common/time_text.h"
#include "messages/messages_host.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

using test::Bytes;

// The fixture reaches the SMS and notes hosts, the user database file under the documents folder,
// and a restart over the same folders.
class MessagesHubTest : public test::HubFixture {
  protected:
    MessagesHost& Sms() { return hub_->Messages(); }
    NotesHost& Notes() { return hub_->NoteBook(); }
    std::string Db() const { return docs_ + "/TovrilkaDialer/Data/db_dialer.db"; }
    // Goes around the hub straight to the database file, so tests can drop tables or insert rows
    // the hub's own calls would not; a rejected statement fails the test and prints the SQL.
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(Db().c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // The number or text a run of SMS frames carries (the hex of its UTF-16 units, decoded).
    static std::u16string Carried(const std::vector<Bytes>& frames) {
        // Each frame's payload after its first four bytes is read as hex text, four digits per
        // UTF-16 unit, and the units of all frames are joined in order; digits short of a full
        // four at the end are ignored.
        std::u16string text;
        for (const Bytes& f : frames) {
            const std::string hex(f.begin() + 4, f.end());
            for (size_t i = 0; i + 4 <= hex.size(); i += 4)
                text.push_back(static_cast<char16_t>(std::stoi(hex.substr(i, 4), nullptr, 16)));
        }
        return text;
    }
    // A new hub over the same documents folder, as a later start of the program.
    void Restart() {
        hub_.reset();
        auto discovery = std::make_unique<test::ListDiscovery>();
        // The fixture keeps a plain pointer to the discovery before the hub takes ownership, so
        // later tests can still change what is plugged in.
        discovery_ = discovery.get();
        hub_ = std::make_unique<CMainWndUI>(loop_, shell_, AppFolders::Make(docs_, install_),
                                            std::move(discovery));
        hub_->InitWindow();
        // Lets the work InitWindow queued on the loop run before the test looks at the new hub,
        // such as the reminders a start arms.
        loop_.runPending();
    }
    // Every draft comes from NewNote for 13800138000 / 张三 with log id 0, so the reminder and event
    // tests can expect that number and name.
    NoteDraft Draft(std::u16string content, std::optional<std::time_t> at = std::nullopt) {
        NoteDraft d = Notes().NewNote(u"13800138000", u"张三", 0);
        d.content = std::move(content);
        d.reminder = at;
        return d;
    }
    CTvkDataContact Contact(std::u16string name, std::u16string phone) {
        CTvkDataContact c;
        c.name = std::move(name);
        c.phone = std::move(phone);
        return c;
    }
};

// ---- SMS -----------------------------------------------------------------------------------------

TEST_F(MessagesHubTest, ThreeRecipientsGoAsThreeNumbersThenOneTextAndStoreThreeRows) {
    ASSERT_TRUE(hub_->Db().Contacts().Add(Contact(u"张三", u"13800138000")));
    auto box = Plug(u"box", 1);  // the phone app is linked
    box->Clear();
    // The typed number goes first, then each tile's number; the stored name comes from the contact
    // book where it knows the number (张三 instead of the tile's 名片上的名字), otherwise from the tile
    // (王五).
    ASSERT_TRUE(
        Sms().SendNewSms(u"10086", {{u"名片上的名字", u"13800138000"}, {u"王五", u"95555"}}, u"你好"));

    // 10086 and 95555 fit one 5-unit chunk each, 13800138000 takes three, the text one.
    const auto frames = WaitFrames(box, 6);
    ASSERT_EQ(frames.size(), 6u);
    std::vector<int> kinds;
    for (const auto& f : frames)
        kinds.push_back(f[1]);
    // Byte 1 of each frame tells number chunks (1) from the text (2).
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(Carried({frames[0]}), u"10086");  // the typed number first
    EXPECT_EQ(Carried({frames[1], frames[2], frames[3]}), u"13800138000");
    EXPECT_EQ(Carried({frames[4]}), u"95555");
    EXPECT_EQ(Carried({frames[5]}), u"你好");

    // One row per recipient in sending order, each with status 2 and the same text; the typed
    // number has no name.
    EXPECT_EQ(Scalar("select group_concat(phone || ':' || name || ':' || status || ':' || content, ',') from "
                     "(select * from table_sms order by id)"),
              "10086::2:你好,13800138000:张三:2:你好,95555:王五:2:你好");
    // One send reloads the SMS page once, not once per recipient.
    EXPECT_EQ(shell_.reloads(Page::kSms), 1);
    ASSERT_EQ(Sms().LoadSms().size(), 3u);
    EXPECT_EQ(Sms().LoadSms()[0].phone, u"95555");  // newest first
}

// Each case gets its own box (or none), then must refuse with its notice, store no row and send no
// frame.
TEST_F(MessagesHubTest, RefusedSendsStoreAndSendNothing) {
    const struct {
        const char* what;
        int boxStatus;  // -1: no box
        std::u16string typed;
        std::vector<SmsRecipient> tiles;
        std::u16string text;
        std::u16string refusal;
    } cases[] = {
        {"no recipient", 1, u"", {}, u"你好", u"联系人不能为空"},
        {"no text", 1, u"10086", {}, u"", u"发送内容不能为空"},
        {"only blanks", 1, u"10086", {}, u"  \n ", u"发送内容不能为空"},
        {"no box", -1, u"10086", {}, u"你好", u"请先连接设备并开启手机版Tovrilka拨号，再发送短信"},
        {"phone link without the app",
         4,
         u"",
         {{u"", u"10086"}},
         u"你好",
         u"请先连接设备并开启手机版Tovrilka拨号，再发送短信"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<test::WireBox> box;
        if (c.boxStatus >= 0) {
            box = Plug(u"box", c.boxStatus);
            box->Clear();
        }
        EXPECT_FALSE(Sms().SendNewSms(c.typed, c.tiles, c.text)) << c.what;
        EXPECT_EQ(shell_.notices().back(), c.refusal) << c.what;
        EXPECT_EQ(Scalar("select count(*) from table_sms"), "0") << c.what;
        if (box) {
            loop_.runPending();
            EXPECT_EQ(box->Count(), 0u) << c.what;
            // Unplugging and rescanning takes this case's box away, so the next case starts from
            // its own box alone.
            discovery_->plugged.clear();
            hub_->Device().Rescan();
        }
    }
    // After the loop no box is left; the conversation send refuses too, with a notice whose
    // wording differs from the new-SMS one.
    EXPECT_FALSE(Sms().SendConversationSms(u"", u"10086", u"你好"));
    EXPECT_EQ(shell_.notices().back(), u"请先连接设备并开启手机版Tovrilka拨号器，再发送短信");
    EXPECT_EQ(Scalar("select count(*) from table_sms"), "0");
}

TEST_F(MessagesHubTest, AConversationIsTheAccountsMessagesWithOneNumberNewestFirst) {
    auto box = Plug(u"box", 1);
    ASSERT_TRUE(Sms().SendConversationSms(u"", u"10086", u"第一条"));
    ASSERT_TRUE(Sms().SendConversationSms(u"", u"95555", u"别的号码"));
    ASSERT_TRUE(Sms().SendConversationSms(u"", u"10086", u"第二条"));
    // Switching the account tags the next message with B, so it stays out of the default account's
    // conversation and page.
    hub_->Db().UserDb().SetAccount(u"B");
    ASSERT_TRUE(Sms().SendConversationSms(u"", u"10086", u"B的"));
    hub_->Db().UserDb().SetAccount(u"");
    const auto mine = Sms().Conversation(u"10086");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].content, u"第二条");
    EXPECT_EQ(mine[1].content, u"第一条");
    // The page shows the account's messages and those without an account: B's is not among them.
    EXPECT_EQ(Sms().LoadSms().size(), 3u);
}

TEST_F(MessagesHubTest, DeletingReloadsThePageOnlyWhenSomethingWasDeleted) {
    auto box = Plug(u"box", 1);
    for (const char16_t* text : {u"a", u"b", u"c"})
        ASSERT_TRUE(Sms().SendConversationSms(u"", u"10086", text));
    const int before = shell_.reloads(Page::kSms);
    // An empty list deletes nothing, returns false and leaves the reload count alone.
    EXPECT_FALSE(Sms().DeleteSms({}));
    EXPECT_EQ(shell_.reloads(Page::kSms), before);
    // Ids 1 and 3 are the first and third message sent in a fresh table, leaving only "b".
    EXPECT_TRUE(Sms().DeleteSms({1, 3}));
    EXPECT_EQ(shell_.reloads(Page::kSms), before + 1);
    EXPECT_EQ(Scalar("select group_concat(content) from table_sms"), "b");
}

// Texts go into the database bound, never pasted into SQL: whatever they hold comes back as typed.
TEST_F(MessagesHubTest, AwkwardTextsAreStoredVerbatim) {
    // Quotes and SQL, printf-style specifiers, characters beyond the basic plane and a 70000-unit
    // text; each goes through an SMS, a template and a note.
    const std::u16string texts[] = {u"it's \"quoted\"'); drop table table_sms; --", u"100% %s %d %n",
                                    u"表情😀👍🏽", std::u16string(70000, u'长')};
    auto box = Plug(u"box", 1);
    for (const auto& text : texts) {
        ASSERT_TRUE(Sms().SendNewSms(u"10086", {}, text));
        EXPECT_EQ(Sms().Conversation(u"10086").at(0).content, text);

        CTvkDataTempSMS temp;
        temp.title = text;
        temp.content = text;
        ASSERT_TRUE(Sms().SaveTemplate(temp));
        EXPECT_EQ(Sms().LoadTemplates().at(0).content, text);

        ASSERT_TRUE(Notes().SaveNote(Draft(text)));
        EXPECT_EQ(Notes().LoadNotes().at(0).content, text);
    }
    // Each of the four texts is sent once, so four SMS rows.
    EXPECT_EQ(Scalar("select count(*) from table_sms"), "4");
    // SQLite's length counts characters of text, so 70000 means nothing of the long note was cut.
    EXPECT_EQ(Scalar("select length(content) from table_note order by id desc limit 1"), "70000");
}

// ---- templates ---------------------------------------------------------------------------------

TEST_F(MessagesHubTest, TemplatesAreCheckedEditedInPlaceAndSharedByEveryAccount) {
    // Templates shipped with the database are counted first, so later checks are relative to that
    // count.
    const size_t shipped = Sms().LoadTemplates().size();  // the template database brings a few
    hub_->Db().UserDb().SetAccount(u"A");
    CTvkDataTempSMS temp;
    temp.title = u"问候";
    // A title without content is refused with a notice and nothing is added.
    EXPECT_FALSE(Sms().SaveTemplate(temp));
    EXPECT_EQ(shell_.notices().back(), u"模版标题和内容不能为空");
    EXPECT_EQ(Sms().LoadTemplates().size(), shipped);

    temp.content = u"您好，我是小王";
    ASSERT_TRUE(Sms().SaveTemplate(temp));
    const int reloads = shell_.reloads(Page::kSms);
    auto list = Sms().LoadTemplates();
    ASSERT_EQ(list.size(), shipped + 1);
    CTvkDataTempSMS edited = list[0];  // newest first
    EXPECT_EQ(edited.title, u"问候");
    edited.content = u"您好，我是老王";
    // The edited template carries its id, so saving updates that row: the count stays shipped + 1
    // and the row keeps its id with the new content.
    ASSERT_TRUE(Sms().SaveTemplate(edited));
    EXPECT_EQ(shell_.reloads(Page::kSms), reloads + 1);
    EXPECT_EQ(Sms().LoadTemplates().size(), shipped + 1);
    EXPECT_EQ(Scalar("select id || ':' || content from table_template where title='问候'"),
              std::to_string(edited.id) + ":您好，我是老王");

    // Templates ignore the account: B sees A's template first and can delete it.
    hub_->Db().UserDb().SetAccount(u"B");
    ASSERT_EQ(Sms().LoadTemplates().at(0).id, edited.id);
    EXPECT_TRUE(Sms().DeleteTemplates({edited.id}));
    EXPECT_EQ(Sms().LoadTemplates().size(), shipped);
}

TEST_F(MessagesHubTest, ATemplateTheDatabaseDoesNotTakeKeepsTheDialogOpen) {
    // With the table gone the database refuses the save, so SaveTemplate returns false with the
    // failure notice that keeps the dialog open.
    Exec("drop table table_template");
    CTvkDataTempSMS temp;
    temp.title = u"问候";
    temp.content = u"你好";
    EXPECT_FALSE(Sms().SaveTemplate(temp));
    EXPECT_EQ(shell_.notices().back(), u"保存模版失败，请稍后再试");
}

// ---- notes ---------------------------------------------------------------------------------------

TEST_F(MessagesHubTest, ANoteDueInTwoSecondsRemindsOnceAndAPastOneArmsNothing) {
    const std::time_t now = std::time(nullptr);
    // A reminder already past is stored but arms nothing.
    ASSERT_TRUE(Notes().SaveNote(Draft(u"过去的", now - 60)));
    EXPECT_TRUE(hub_->ReminderList().empty());
    ASSERT_TRUE(Notes().SaveNote(Draft(u"回电话", now + 2)));
    // The second note in a fresh table gets id 2, and its loop timer is keyed 2048 plus that id.
    const int id = 2;
    EXPECT_EQ(hub_->ReminderList(), std::set<int>{id});
    EXPECT_TRUE(loop_.isTimerArmed(2048 + id));
    EXPECT_EQ(Scalar("select notetime from table_note where id=2"), std::to_string(now + 2));
    // Each of the two saves reloads the notes page once.
    EXPECT_EQ(shell_.reloads(Page::kNotes), 2);

    ASSERT_TRUE(Until([&] { return !shell_.reminders().empty(); }, 10));
    EXPECT_EQ(shell_.reminders(), std::vector<int>{id});
    const CTvkDataNote& shown = shell_.reminderNotes().at(0);
    EXPECT_EQ(shown.content, u"回电话");
    EXPECT_EQ(shown.name, u"张三");
    EXPECT_EQ(shown.phone, u"13800138000");
    EXPECT_EQ(shown.notetime, FormatNoteTime(now + 2));
    // Once shown, the timer is disarmed and the note leaves the reminder list, which is why it
    // fires only once.
    EXPECT_FALSE(loop_.isTimerArmed(2048 + id));
    EXPECT_TRUE(hub_->ReminderList().empty());
    // Once: nothing more comes in the next second and a half.
    loop_.runUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(shell_.reminders().size(), 1u);
}

// Other programs hear of a reminder as it comes: note.due with the note's number and text.
TEST_F(MessagesHubTest, ADueNoteIsAnEventForOtherPrograms) {
    ASSERT_TRUE(Notes().SaveNote(Draft(u"回电话", std::time(nullptr) + 1)));
    ASSERT_TRUE(Until([&] { return !shell_.reminders().empty(); }, 10));
    std::vector<Event> due;
    for (const Event& e : hub_->Events().After(0, 100)) {
        if (e.type == "note.due")
            due.push_back(e);
    }
    ASSERT_EQ(due.size(), 1u);
    // The payload is JSON text; the note is the first in a fresh table, so its id is 1.
    EXPECT_NE(due[0].payload.find(R"("note_id":1)"), std::string::npos) << due[0].payload;
    EXPECT_NE(due[0].payload.find(R"("number":"13800138000")"), std::string::npos) << due[0].payload;
    EXPECT_NE(due[0].payload.find("回电话"), std::string::npos) << due[0].payload;
}

TEST_F(MessagesHubTest, ANoteNeedsContentAndTheDatabasesConsent) {
    // Content of only blanks counts as empty and is refused before anything is stored.
    EXPECT_FALSE(Notes().SaveNote(Draft(u" ")));
    EXPECT_EQ(shell_.notices().back(), u"请填写笔记内容后再保存");
    EXPECT_EQ(Scalar("select count(*) from table_note"), "0");
    Exec("drop table table_note");
    EXPECT_FALSE(Notes().SaveNote(Draft(u"回电")));
    EXPECT_EQ(shell_.notices().back(), u"保存笔记失败，请稍后再试");
}

TEST_F(MessagesHubTest, ANoteWrittenFromACallWindowBelongsToTheCallAndOpensFromItsEntry) {
    auto box = Plug(u"box");
    Receive(box, {0xA5, 0x30, 20, 0, 0, 0, 0, 0, 0, 0, 0, 6, 2, 3, 4, 5, 6, 7, 8, 0x55});
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    const int logid = hub_->CallWindows()[0]->GetLogId();
    // The call window's remark button asks the shell for a new note carrying the call's number and
    // log id.
    hub_->CallWindows()[0]->OnClick("ButtonRemark");
    ASSERT_EQ(shell_.newNotes().size(), 1u);
    EXPECT_EQ(shell_.newNotes()[0], std::make_pair(std::u16string(u"62345678"), logid));

    // The call-log entry of a call without a note offers a new one, tied to the call.
    const CTvkDataCallLog call = hub_->Db().CallLog().ById(logid);
    NoteDraft draft = Notes().NoteOfCall(call);
    EXPECT_EQ(draft.Title(), u"新建笔记");
    EXPECT_EQ(draft.logid, logid);
    draft.content = u"客户要报价单";
    const int callLogReloads = shell_.reloads(Page::kCallLog);
    ASSERT_TRUE(Notes().SaveNote(draft));
    EXPECT_EQ(Scalar("select logid || ':' || phone from table_note"), std::to_string(logid) + ":62345678");
    // A note tied to a call also reloads the call log page, whose row then reports hasNote.
    EXPECT_EQ(shell_.reloads(Page::kCallLog), callLogReloads + 1);
    EXPECT_TRUE(hub_->Db().CallLog().List().at(0).hasNote);

    // From now on the entry opens that note to edit.
    const NoteDraft again = Notes().NoteOfCall(call);
    EXPECT_EQ(again.Title(), u"编辑笔记");
    EXPECT_EQ(again.content, u"客户要报价单");
    // A note without a reminder shows 不提醒 as its time.
    EXPECT_EQ(again.timeText, u"不提醒");

    // The call windows' remarks panel lists it.
    const auto remarks = Notes().Remarks(u"62345678");
    ASSERT_EQ(remarks.size(), 1u);
    EXPECT_EQ(remarks[0].note.content, u"客户要报价单");
    EXPECT_EQ(remarks[0].recordid, u"");
}

// Editing keeps id 1; clearing the reminder stores an empty notetime and disarms the timer 2049
// (2048 plus id 1).
TEST_F(MessagesHubTest, EditingANoteKeepsItsIdAndItsReminderFollowsTheNewTime) {
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(Notes().SaveNote(Draft(u"回电", now + 3600)));
    NoteDraft d = Notes().EditNote(1);
    EXPECT_EQ(d.Title(), u"编辑笔记");
    EXPECT_EQ(d.reminder, std::optional<std::time_t>(now + 3600));
    EXPECT_EQ(d.timeText, FormatNoteTime(now + 3600));
    d.content = u"不用回电了";
    d.reminder.reset();
    ASSERT_TRUE(Notes().SaveNote(d));
    EXPECT_EQ(Scalar("select count(*) || ':' || id || ':' || notetime || ':' || content from table_note"),
              "1:1::不用回电了");
    EXPECT_TRUE(hub_->ReminderList().empty());
    EXPECT_FALSE(loop_.isTimerArmed(2049));
}

TEST_F(MessagesHubTest, AReminderIsOnlyReadAndClosed) {
    ASSERT_TRUE(Notes().SaveNote(Draft(u"回电")));
    NoteDraft d = Notes().EditNote(1);
    // In reminder mode SaveNote still returns true but writes nothing, so text changed in the
    // window is dropped.
    d.mode = NoteMode::kReminder;
    d.content = u"changed in the window";
    EXPECT_TRUE(Notes().SaveNote(d));
    EXPECT_EQ(Scalar("select content from table_note"), "回电");
}

// Deleting a note with a pending reminder reloads the notes page; the reminder then leaves the
// list without showing anything or posting a notice.
TEST_F(MessagesHubTest, DeletingANoteWithAPendingReminderShowsNothingWhenItsTimeComes) {
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(Notes().SaveNote(Draft(u"回电", now + 2)));
    const int reloads = shell_.reloads(Page::kNotes);
    ASSERT_TRUE(Notes().DeleteNotes({1}));
    EXPECT_EQ(shell_.reloads(Page::kNotes), reloads + 1);
    ASSERT_TRUE(Until([&] { return hub_->ReminderList().empty(); }, 10));
    EXPECT_TRUE(shell_.reminders().empty());
    EXPECT_TRUE(shell_.notices().empty());
}

TEST_F(MessagesHubTest, AReminderThatCannotReadItsNoteSaysSo) {
    ASSERT_TRUE(Notes().SaveNote(Draft(u"回电", std::time(nullptr) + 2)));
    // With the table gone when the timer fires, the note can't be read: the reminder leaves the
    // list and an error notice is posted.
    Exec("drop table table_note");
    ASSERT_TRUE(Until([&] { return hub_->ReminderList().empty(); }, 10));
    ASSERT_FALSE(shell_.notices().empty());
    EXPECT_EQ(shell_.notices().back(), u"笔记定时器出错");
}

TEST_F(MessagesHubTest, AStartArmsTheAccountsFutureRemindersOnly) {
    const long long now = std::time(nullptr);
    // Rows go in by raw SQL: only the current (empty) account's notes with a future time qualify,
    // so ids 1 and 5 are listed while the past one, the one without a time and another account's
    // are not.
    Exec(
        "insert into table_note(user, phone, notetime, content, logid) values"
        "('', '1', '" +
        std::to_string(now + 600) +
        "', 'mine, ahead', 0),"
        "('', '2', '" +
        std::to_string(now - 600) +
        "', 'mine, past', 0),"
        "('', '3', '', 'mine, no time', 0),"
        "('other', '4', '" +
        std::to_string(now + 600) +
        "', 'another account', 0),"
        "('', '5', '" +
        std::to_string(now + 3600LL * 24 * 40) + "', 'mine, forty days ahead', 0)");
    Restart();
    EXPECT_EQ(hub_->ReminderList(), (std::set<int>{1, 5}));
    // One loop timer, for the earliest: the forty-day reminder waits its turn.
    EXPECT_TRUE(loop_.isTimerArmed(2048 + 1));
    EXPECT_FALSE(loop_.isTimerArmed(2048 + 5));
}

}  // namespace
}  // namespace tvk
