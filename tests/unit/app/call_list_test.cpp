// The call lists of the temporary contacts page: the reading rule, how an entry's status shows,
// and the page's rules as the hub runs them (import, dial and mark called, status menu, ticks,
// copying into the contact book), on real workbooks in a private folder.
#include "app/call_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "../workbook/workbook_fixtures.h"
#include "app/call_outcome.h"
#include "app/temp_contacts.h"
#include "common/text.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

using test::CopyFixture;
using test::FixturePath;

// ---- the reading rule ----------------------------------------------------------------------------

class ReadingRule : public testing::TestWithParam<const char*> {};

TEST_P(ReadingRule, EntriesAsTheListShowsThem) {
    auto entries = ReadCallList(FixturePath(GetParam()), {0, 1, 2});
    ASSERT_TRUE(entries) << entries.error();
    const bool calculated =
        std::string(GetParam()).starts_with("lo_") || std::string(GetParam()) == "list.xls";
    std::vector<std::u16string> rows;
    for (const TempContact& e : *entries)
        rows.push_back(ToU16(e.row + 1) + u"|" + e.name + u"|" + e.number + u"|" + e.remark + u"|" +
                       ToU16(e.status) + u"|" + e.mark);
    std::vector<std::u16string> expected = {
        u"1|姓名|电话|备注|0|",           // the heading row is an entry too
        u"2|张三|13800138000|老客户|0|",  // a number cell reads as its digits
        u"4|王五|13900139000||0|",        // row 3 has no number; -3 in CV reads as 0
        u"5|欧阳娜娜娜娜娜娜|010-62345678|长名字|2|已回访",
        u"7|孙七|13700137000|最后一行|4|",
    };
    // The formula =B2+1 in row 6 lists its last result where a program calculated it.
    if (calculated && std::string(GetParam()) != "list.xls")
        expected.insert(expected.begin() + 4, u"6|赵六|13800138001|公式|0|");
    EXPECT_EQ(rows, expected);
    // Without a remark column the remark is empty.
    auto noRemark = ReadCallList(FixturePath(GetParam()), {0, 1, -1});
    ASSERT_TRUE(noRemark);
    EXPECT_EQ(noRemark->at(1).remark, u"");
    // Numbers formatted without decimals in any column ("%.0f").
    auto byNumber = ReadCallList(FixturePath(GetParam()), {1, 1, kStatusColumn});
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(byNumber->at(1).name, u"13800138000");
    EXPECT_EQ(byNumber->at(2).remark, u"-3");
}

// xls_named.xlsx and xlsx_named.xls hold list.xls and list.xlsx under each other's name: a
// workbook reads by what it holds.
INSTANTIATE_TEST_SUITE_P(CallList, ReadingRule,
                         testing::Values("list.xlsx", "list.xls", "lo_list.xlsx", "lo_list.xls",
                                         "xls_named.xlsx", "xlsx_named.xls"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST(CallListRead, BadWorkbooksSayWhy) {
    struct Case {
        const char* file;
        const char16_t* notice;
    } cases[] = {
        {"not_a_workbook.xls", u"无法读取表格 not_a_workbook.xls：该文件不是Excel表格"},
        {"encrypted.xls", u"无法读取表格 encrypted.xls：表格设有密码，请先取消密码再导入"},
        {"big_row.xlsx", u"无法读取表格 big_row.xlsx：表格太大"},
        {"long_record.xls", u"无法读取表格 long_record.xls：表格已损坏"},
        {"missing.xlsx", u"无法读取表格 missing.xlsx：文件不存在"},
    };
    for (const Case& c : cases) {
        CallListError error;
        EXPECT_FALSE(ReadCallList(FixturePath(c.file), {0, 1, 2}, &error)) << c.file;
        EXPECT_EQ(error.notice, c.notice) << c.file;
        EXPECT_FALSE(error.detail.empty());
        EXPECT_EQ(error.missing, std::string(c.file) == "missing.xlsx");
    }
}

// Another program saves the list while a mark is being written: the mark is made once more in
// their version, which keeps their change; when they save again in that moment the mark gives up
// and their save stays.
TEST(CallListMark, AnotherProgramsSaveMeanwhileIsKept) {
    test::TempDir dir;
    const std::string path = CopyFixture(dir.path(), "list.xlsx");
    int saves = 0;
    auto theirSave = [&] {
        ++saves;
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteText(2, 2, "他们的保存" + std::to_string(saves)));
        ASSERT_TRUE(book->Save(path));
    };
    MarkRequest once{.path = path,
                     .row = 1,
                     .numberColumn = 1,
                     .number = u"13800138000",
                     .code = 1,
                     .text = {},
                     .attempts = {},
                     .lastAttempt = {},
                     .beforeSave = [&] {
                         if (saves == 0)
                             theirSave();
                     }};
    EXPECT_EQ(WriteBackStatus(once).result, MarkOutcome::kDone);
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ReadText(2, 2), "他们的保存1");
    EXPECT_EQ(book->ReadNumber(1, kStatusColumn), 1);

    saves = 0;
    MarkRequest always = once;
    always.row = 3;
    always.number = u"13900139000";
    always.beforeSave = theirSave;
    const MarkOutcome outcome = WriteBackStatus(always);
    EXPECT_EQ(outcome.result, MarkOutcome::kFailed);
    EXPECT_EQ(outcome.notice, u"备注失败，表格正被其他程序修改，请稍后再试");
    EXPECT_EQ(saves, 2);
    book = Workbook::Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ReadText(2, 2), "他们的保存2");
    EXPECT_EQ(book->ReadNumber(3, kStatusColumn), -3);  // as the fixture has it: not marked
}

// ---- how a status shows --------------------------------------------------------------------------

TEST(CallListLook, StatusTextsColoursAndCuts) {
    struct AtLoad {
        int status;
        std::u16string mark;
        std::u16string label;
        uint32_t colour;
        bool icon;
    } atLoad[] = {
        // Every code shows its text, "未联系" included, so that every status reads as one.
        {0, u"", u"未联系", 0x0099FF, false},
        {1, u"", u"已联系", 0x0099FF, true},
        {2, u"", u"未接通", 0x0099FF, true},
        {3, u"", u"再联系", 0x0099FF, true},
        {4, u"", u"黑名单", 0xFF0000, true},
        // The outcomes above 4 have their own texts and colours; a code none has shows no text.
        {5, u"", u"占线", 0xFF9900, true},
        {9, u"周五", u"预约回拨 周五", 0x9933CC, true},
        {11, u"", u"", 0x0099FF, true},
        {2, u"改天", u"未接通 改天", 0x0099FF, true},
        {0, u"改天", u"未联系 改天", 0x0099FF, false},
        {1, u"一二三四五六七八九十一二三", u"已联系 一二三四五六七八九十一二...", 0x0099FF, true},
    };
    for (const AtLoad& c : atLoad) {
        const StatusLook look = LookAtLoad(c.status, c.mark);
        EXPECT_EQ(look.label, c.label) << c.status;
        EXPECT_EQ(look.colour, c.colour) << c.status;
        EXPECT_EQ(look.icon, c.icon) << c.status;
    }
    // Marked called: "已联系"; a code of 0 without a mark leaves the label as it was.
    const StatusLook before = LookAtLoad(2, u"");
    EXPECT_EQ(LookAfterWriteBack(before, 1, u"").label, u"已联系");
    EXPECT_TRUE(LookAfterWriteBack(LookAtLoad(0, u""), 1, u"").icon);
    EXPECT_EQ(LookAfterWriteBack(before, 0, u"").label, u"未接通");
    EXPECT_EQ(LookAfterWriteBack(before, 4, u"拒接").label, u"黑名单 拒接");
    EXPECT_EQ(LookAfterWriteBack(before, 4, u"拒接").colour, 0xFF0000u);
    EXPECT_EQ(LookFromMenu(3).label, u"再联系");
    EXPECT_TRUE(LookFromMenu(1).icon);

    EXPECT_EQ(ShortName(u"欧阳娜娜娜娜"), u"欧阳娜娜娜娜");
    EXPECT_EQ(ShortName(u"欧阳娜娜娜娜娜"), u"欧阳娜娜娜娜娜...");
    EXPECT_EQ(ShortName(u"欧阳娜娜娜娜娜娜"), u"欧阳娜娜娜娜娜...");
    EXPECT_EQ(ShortMark(u"一二三四五六七八九十一"), u"一二三四五六七八九十一");
}

TEST(CallListColumns, LettersToColumns) {
    EXPECT_EQ(ColumnFromLetters(u"A"), 0);
    EXPECT_EQ(ColumnFromLetters(u"b"), 1);
    EXPECT_EQ(ColumnFromLetters(u"Zed"), 25);
    EXPECT_EQ(ColumnFromLetters(u""), -1);
    EXPECT_LT(ColumnFromLetters(u"1"), 0);
    auto three = ParseColumnList("a,B,c");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->name, 0);
    EXPECT_EQ(three->number, 1);
    EXPECT_EQ(three->remark, 2);
    auto two = ParseColumnList("C,D");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->remark, -1);
    for (const char* bad : {"", "A", "A,B,C,D", "AA,B", "A,,B", "1,2", "A;B"})
        EXPECT_FALSE(ParseColumnList(bad)) << bad;
}

// ---- the page as the hub runs it ---------------------------------------------------------------

// A workbook whose read hangs: a FIFO with no writer, which blocks a reader in open() as a stuck
// mount would. Release() lets every reader go on (they then read no workbook).
class HangingFile {
  public:
    explicit HangingFile(std::string path) : path_(std::move(path)) { ::mkfifo(path_.c_str(), 0600); }
    ~HangingFile() {
        Release();
        if (fd_ >= 0)
            ::close(fd_);
    }
    HangingFile(const HangingFile&) = delete;
    HangingFile& operator=(const HangingFile&) = delete;

    const std::string& path() const { return path_; }
    // A writer wakes the readers blocked now; without the name, later ones find no file.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0)
            fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ::unlink(path_.c_str());
    }
    // True when `action` returned while the reads still hung. When it has not returned after a
    // long while the file releases its readers, so a test that fails ends (and says false).
    bool ReturnsWhileHanging(const std::function<void()>& action) {
        std::mutex m;
        std::condition_variable cv;
        bool returned = false, rescued = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) {
                rescued = true;
                Release();
            }
        });
        action();
        {
            std::lock_guard<std::mutex> lock(m);
            returned = true;
        }
        cv.notify_one();
        watchdog.join();
        return !rescued;
    }

  private:
    std::string path_;
    std::mutex mutex_;  // guards fd_ (the watchdog may release while the test runs)
    int fd_ = -1;
};

class TempContactsPage : public test::HubFixture, public TempContacts::View {
  protected:
    void SetUp() override {
        HubFixture::SetUp();
        // Only the tests of the calling hours depend on the time of day they run at.
        hub_->Ini().SetValue(u"call_list_work", u"calling_hours", u"*");
        page_ = std::make_unique<TempContacts>(hub_->PartsForCallList());
        page_->SetView(this);
    }
    void TearDown() override {
        page_.reset();
        HubFixture::TearDown();
    }
    void OnListLoaded() override { ++loads_; }
    void OnEntryChanged(size_t index) override { changed_.push_back(index); }
    void OnTicksChanged() override { ++tickChanges_; }
    void OnOutcomeAwaited() override { ++awaited_; }

    std::string Copy(const std::string& fixture) { return CopyFixture(dir_.path(), fixture); }
    void LoadAndWait(const std::string& path, CallListColumns columns = {0, 1, 2}) {
        const int before = loads_;
        page_->Load(path, columns, true);
        ASSERT_TRUE(Until([&] { return !page_->Loading(); }));
        EXPECT_EQ(loads_, before + 1);
    }
    // Marks the entry of `row` and waits until its mark has been written or refused.
    void MarkAndWait(int row, int code, const std::u16string& text) {
        page_->MarkCalled(row, code, text);
        EXPECT_TRUE(Until([&] { return !StillMarking(); }));
    }
    std::u16string LastNotice() { return shell_.notices().empty() ? u"" : shell_.notices().back(); }
    bool StillMarking() {
        for (const TempContact& e : page_->Entries()) {
            if (e.marking > 0)
                return true;
        }
        return false;
    }
    size_t IndexOfRow(int row) {
        for (size_t i = 0; i < page_->Entries().size(); ++i) {
            if (page_->Entries()[i].row == row)
                return i;
        }
        return SIZE_MAX;
    }
    // A box ready to dial: connected, phone linked, area code set.
    std::shared_ptr<test::WireBox> ReadyBox() {
        auto box = Plug(u"box", 5);  // phone linked (bits 0 and 2)
        StoreAreaCode(box, "010");
        box->Clear();
        return box;
    }
    std::u16string Ini(const char16_t* key) { return hub_->Ini().GetValue(u"selection_tempcontacts", key); }

    std::unique_ptr<TempContacts> page_;
    int loads_ = 0, tickChanges_ = 0, awaited_ = 0;
    std::vector<size_t> changed_;
};

TEST_F(TempContactsPage, ImportChecksTheLettersAndRemembersTheChoice) {
    EXPECT_FALSE(page_->CheckImport(u"", u"B", u"C"));
    EXPECT_EQ(shell_.notices().back(), u"输入错误的联系人和号码所在列");
    EXPECT_FALSE(page_->CheckImport(u"A", u"1", u""));
    const size_t notices = shell_.notices().size();
    auto columns = page_->CheckImport(u"a", u"b", u"");  // the remark is optional
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->name, 0);
    EXPECT_EQ(columns->number, 1);
    EXPECT_EQ(columns->remark, -1);
    EXPECT_EQ(shell_.notices().size(), notices);

    const std::string path = Copy("list.xlsx");
    page_->ImportChosen(path, u"a", u"b", u"c");
    ASSERT_TRUE(Until([&] { return loads_ == 1; }));
    EXPECT_EQ(page_->Entries().size(), 5u);
    EXPECT_EQ(page_->Path(), path);
    EXPECT_EQ(Ini(u"key_file"), U16(path));
    EXPECT_EQ(Ini(u"key_name"), u"a");  // as typed
    EXPECT_EQ(Ini(u"key_phone"), u"b");
    EXPECT_EQ(Ini(u"key_remark"), u"c");

    // The next start reads the same list again.
    TempContacts next(hub_->PartsForCallList());
    next.LoadSaved();
    ASSERT_TRUE(Until([&] { return !next.Loading(); }));
    EXPECT_EQ(next.Entries().size(), 5u);

    // A cancelled file dialog, and a file that cannot be read, keep the list that is on the
    // screen and the one the next start reads.
    page_->ImportChosen("", u"D", u"E", u"F");
    const std::string bad = Copy("not_a_workbook.xls");
    page_->ImportChosen(bad, u"D", u"E", u"F");
    ASSERT_TRUE(Until([&] { return !page_->Loading(); }));
    EXPECT_EQ(LastNotice(), u"无法读取表格 not_a_workbook.xls：该文件不是Excel表格");
    EXPECT_EQ(Ini(u"key_file"), U16(path));
    EXPECT_EQ(Ini(u"key_name"), u"a");
    EXPECT_EQ(Ini(u"key_remark"), u"c");
    TempContacts after(hub_->PartsForCallList());
    after.LoadSaved();
    ASSERT_TRUE(Until([&] { return !after.Loading(); }));
    EXPECT_EQ(after.Entries().size(), 5u);
    EXPECT_EQ(page_->Entries().size(), 5u);  // the list on the screen stays
}

TEST_F(TempContactsPage, ReloadAtStartNeedsAllFourKeys) {
    const std::string path = Copy("list.xls");
    hub_->Ini().SetValue(u"selection_tempcontacts", u"key_file", U16(path));
    hub_->Ini().SetValue(u"selection_tempcontacts", u"key_name", u"A");
    hub_->Ini().SetValue(u"selection_tempcontacts", u"key_phone", u"B");
    page_->LoadSaved();  // no remark letter
    EXPECT_FALSE(page_->Loading());
    hub_->Ini().SetValue(u"selection_tempcontacts", u"key_remark", u"C");
    page_->LoadSaved();
    ASSERT_TRUE(Until([&] { return loads_ == 1; }));
    EXPECT_EQ(page_->Entries().at(1).name, u"张三");
    // A file that has gone since: the list stays as it was, and nothing is said.
    std::filesystem::remove(path);
    const size_t notices = shell_.notices().size();
    page_->LoadSaved();
    ASSERT_TRUE(Until([&] { return !page_->Loading(); }));
    EXPECT_EQ(page_->Entries().size(), 5u);
    EXPECT_EQ(shell_.notices().size(), notices);
}

TEST_F(TempContactsPage, AFileThatCannotBeReadIsToldAndTheListStays) {
    LoadAndWait(Copy("list.xlsx"));
    const std::string bad = Copy("not_a_workbook.xls");
    page_->Load(bad, {0, 1, 2}, true);
    ASSERT_TRUE(Until([&] { return !page_->Loading(); }));
    EXPECT_EQ(shell_.notices().back(), u"无法读取表格 not_a_workbook.xls：该文件不是Excel表格");
    EXPECT_EQ(page_->Entries().size(), 5u);
    EXPECT_NE(page_->Path(), bad);  // write-backs still go to the list's own file
    // An empty sheet empties the list (and becomes the list's file).
    LoadAndWait(Copy("empty.xlsx"));
    EXPECT_TRUE(page_->Entries().empty());
}

// After a dial the row has 1 in CV, and the next load shows the entry as called.
TEST_F(TempContactsPage, DiallingAnEntryMarksItCalled) {
    auto box = ReadyBox();
    for (const char* fixture : {"list.xlsx", "list.xls"}) {
        const std::string path = Copy(fixture);
        LoadAndWait(path);
        box->Clear();
        const size_t wangwu = IndexOfRow(3);
        ASSERT_TRUE(page_->Dial(wangwu, false)) << U8(shell_.notices().back());
        WaitFrames(box, 2);  // the hang-up, then the dial
        // The mark is written off the UI thread.
        ASSERT_TRUE(Until([&] { return !StillMarking(); }));
        EXPECT_EQ(page_->Entries()[wangwu].status, 1);
        EXPECT_EQ(page_->Entries()[wangwu].look.label, u"已联系");
        EXPECT_TRUE(page_->Entries()[wangwu].look.icon);
        EXPECT_EQ(changed_.back(), wangwu);
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->ReadNumber(3, kStatusColumn), 1);
        EXPECT_EQ(Scalar("select name || '|' || phone from table_log order by id desc limit 1"),
                  "王五|13900139000");
        LoadAndWait(path);
        EXPECT_TRUE(page_->Entries()[wangwu].look.icon);
        EXPECT_EQ(page_->Entries()[wangwu].status, 1);
    }
}

TEST_F(TempContactsPage, ARefusedDialMarksNothing) {
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    const std::string before = test::ReadBytes(path);
    EXPECT_FALSE(page_->Dial(1, false));  // no box
    EXPECT_EQ(shell_.notices().back(), u"请先连接设备后再拨打电话");
    EXPECT_EQ(page_->Entries()[1].status, 0);
    EXPECT_TRUE(test::ReadBytes(path) == before);
}

// A mark written into the workbook is an event for other programs; a refused one is not.
TEST_F(TempContactsPage, AWrittenMarkIsAnEventAndARefusedOneIsNot) {
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    MarkAndWait(1, 2, u"回访");
    auto marked = [&] {
        std::vector<Event> out;
        for (const Event& e : hub_->Events().After(0, 100)) {
            if (e.type == "calllist.marked")
                out.push_back(e);
        }
        return out;
    };
    ASSERT_EQ(marked().size(), 1u);
    const std::string payload = marked()[0].payload;
    EXPECT_NE(payload.find(R"("row":1)"), std::string::npos) << payload;
    EXPECT_NE(payload.find(R"("code":2)"), std::string::npos) << payload;
    EXPECT_NE(payload.find("回访"), std::string::npos) << payload;
    EXPECT_NE(payload.find(R"("number":")" + U8(page_->Entries()[IndexOfRow(1)].number) + "\""),
              std::string::npos)
        << payload;
    ::chmod(path.c_str(), 0444);
    MarkAndWait(1, 1, u"");
    EXPECT_EQ(marked().size(), 1u);
}

TEST_F(TempContactsPage, WriteBackFailuresKeepTheEntryAsItWas) {
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    const StatusLook look = page_->Entries()[1].look;
    // Read-only: not written, whoever runs the test.
    ::chmod(path.c_str(), 0444);
    MarkAndWait(1, 1, u"");
    EXPECT_EQ(shell_.notices().back(), u"备注失败，请在使用期间关闭打开的EXCEL文件");
    EXPECT_EQ(page_->Entries()[1].status, 0);
    EXPECT_EQ(page_->Entries()[1].look.label, look.label);
    // Gone: it cannot even be opened.
    std::filesystem::remove(path);
    MarkAndWait(1, 1, u"");
    EXPECT_EQ(shell_.notices().back(), u"写入表格失败，请关闭文件再重新保存");
    EXPECT_EQ(page_->Entries()[1].status, 0);
    // A row that is no entry: nothing at all.
    const size_t notices = shell_.notices().size();
    EXPECT_FALSE(page_->MarkCalled(2, 1, u""));  // row 3 has no number
    EXPECT_EQ(shell_.notices().size(), notices);
}

// A cell the workbook will not let go of is not the close-Excel case: the notice says what holds
// the cell (a formula other cells share) or what the file cannot hold (Chinese in an Excel 5 file
// whose code page has none).
TEST_F(TempContactsPage, RefusedCellsAreToldForWhatTheyAre) {
    struct Case {
        const char* file;
        int row;
        std::u16string text;
        std::u16string notice;
    } cases[] = {
        {"shared_formula.xlsx", 1, u"",
         u"备注失败，该行的状态单元格含有其他单元格共用的公式，请在表格中删除该公式后再试"},
        {"gn_biff5_latin.xls", 1, u"已回访",
         u"备注失败，该表格的格式无法保存这段备注，请将表格另存为.xlsx或新版.xls后再试"},
    };
    for (const Case& c : cases) {
        const std::string path = Copy(c.file);
        LoadAndWait(path, {0, 1, 2});
        const std::string before = test::ReadBytes(path);
        ASSERT_NE(IndexOfRow(c.row), SIZE_MAX) << c.file;
        MarkAndWait(c.row, 2, c.text);
        EXPECT_EQ(LastNotice(), c.notice) << c.file;
        EXPECT_EQ(page_->Entries()[IndexOfRow(c.row)].status, 0) << c.file;
        EXPECT_TRUE(test::ReadBytes(path) == before) << c.file;
    }
}

// LibreOffice (".~lock.NAME#") or Excel and WPS ("~$NAME") have the list open: that is the case
// of the close-Excel notice, and nothing is written until the lock is gone.
TEST_F(TempContactsPage, AListAnOfficeProgramHasOpenIsNotMarked) {
    for (const char* lock : {".~lock.list.xlsx#", "~$list.xlsx"}) {
        const std::string path = Copy("list.xlsx");
        LoadAndWait(path);
        const std::string before = test::ReadBytes(path);
        test::WriteBytes(dir_.file(lock), "lock");
        MarkAndWait(1, 1, u"");
        EXPECT_EQ(LastNotice(), u"备注失败，请在使用期间关闭打开的EXCEL文件") << lock;
        EXPECT_EQ(page_->Entries()[1].status, 0) << lock;
        EXPECT_TRUE(test::ReadBytes(path) == before) << lock;
        std::filesystem::remove(dir_.file(lock));
        MarkAndWait(1, 1, u"");
        EXPECT_EQ(page_->Entries()[1].status, 1) << lock;
    }
}

// Someone inserted a row above the entry since the list was read: its row now holds another
// person's number. Nothing is written, the list is read again, and the user is told.
TEST_F(TempContactsPage, AMovedRowIsNotMarkedAndTheListIsReadAgain) {
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    {
        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->WriteText(3, 0, "新来的"));
        ASSERT_TRUE(book->WriteText(3, 1, "13600136000"));
        ASSERT_TRUE(book->Save(path));
    }
    const std::string before = test::ReadBytes(path);
    const int loads = loads_;
    MarkAndWait(3, 1, u"");  // 王五 was in row 4
    EXPECT_TRUE(test::ReadBytes(path) == before);
    EXPECT_EQ(LastNotice(), u"表格已被修改，该行已不是这个号码，没有备注；名单已重新载入，请核对后再拨打");
    ASSERT_TRUE(Until([&] { return loads_ == loads + 1 && !page_->Loading(); }));
    EXPECT_EQ(page_->Entries()[IndexOfRow(3)].number, u"13600136000");
}

// The mark is written off the UI thread: the entry shows "备注中..." until it is done, and marks
// given one after another land in that order.
TEST_F(TempContactsPage, MarksRunOffTheWindowAndInOrder) {
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    const size_t zhang = IndexOfRow(1);
    ASSERT_TRUE(page_->MarkCalled(1, 2, u"第一次"));
    ASSERT_TRUE(page_->MarkCalled(1, 3, u"第二次"));
    EXPECT_EQ(page_->Entries()[zhang].marking, 2);
    EXPECT_EQ(ShownLabel(page_->Entries()[zhang]), u"备注中...");
    EXPECT_EQ(page_->Entries()[zhang].status, 0);
    ASSERT_TRUE(Until([&] { return !StillMarking(); }));
    EXPECT_EQ(page_->Entries()[zhang].status, 3);
    EXPECT_EQ(ShownLabel(page_->Entries()[zhang]), u"再联系 第二次");
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ReadNumber(1, kStatusColumn), 3);
    EXPECT_EQ(book->ReadText(1, kMarkColumn), "第二次");
}

// A FIFO (whose open() would wait for a writer, as a stuck mount waits) is refused at once with
// a notice, by the reading rule and by the page.
TEST_F(TempContactsPage, AFifoIsRefusedAtOnce) {
    HangingFile fifo(dir_.file("list.xlsx"));
    CallListError error;
    EXPECT_TRUE(fifo.ReturnsWhileHanging([&] {
        EXPECT_FALSE(ReadCallList(fifo.path(), {0, 1, 2}, &error));
    }));
    EXPECT_EQ(error.notice, u"无法读取表格 list.xlsx：该文件不是Excel表格");
    EXPECT_NE(error.detail.find("not a regular file"), std::string::npos) << error.detail;
    EXPECT_TRUE(fifo.ReturnsWhileHanging([&] {
        page_->Load(fifo.path(), {0, 1, 2}, true);
        EXPECT_TRUE(Until([&] { return !page_->Loading(); }, 5));
    }));
    EXPECT_EQ(LastNotice(), u"无法读取表格 list.xlsx：该文件不是Excel表格");
}

TEST_F(TempContactsPage, OutsideTheWorkingModeTheStatusMenuChangesTheListOnly) {
    hub_->Ini().SetValue(u"call_list_work", u"working_mode", u"0");
    const std::string path = Copy("lo_list.xls");
    LoadAndWait(path);
    const std::string before = test::ReadBytes(path);
    page_->ChooseStatus(1, 4);
    EXPECT_EQ(page_->Entries()[1].status, 4);
    EXPECT_EQ(page_->Entries()[1].look.label, u"黑名单");
    EXPECT_EQ(page_->Entries()[1].look.colour, 0xFF0000u);
    page_->ChooseStatus(3, 2);  // the entry with a mark loses it
    EXPECT_EQ(page_->Entries()[3].mark, u"");
    EXPECT_EQ(page_->Entries()[3].look.label, u"未接通");
    page_->ChooseStatus(2, 0);  // "menu_0": no change
    EXPECT_EQ(page_->Entries()[2].look.label, u"未联系");
    EXPECT_TRUE(test::ReadBytes(path) == before);
    LoadAndWait(path);  // gone when the list is loaded again
    EXPECT_EQ(page_->Entries()[1].status, 0);
    EXPECT_EQ(page_->Entries()[3].mark, u"已回访");
}

// While the list is worked, a status from the menu goes into the row as the outcome panel
// writes one: its code into CV and the mark cleared in CW, so a list read again shows it. A row
// marked 4 keeps its 4, and "menu_4" puts the number on the do-not-call list.
TEST_F(TempContactsPage, InTheWorkingModeTheStatusMenuIsWrittenIntoTheRow) {
    for (const char* fixture : {"list.xlsx", "lo_list.xls"}) {
        SCOPED_TRACE(fixture);
        const std::string path = Copy(fixture);
        LoadAndWait(path);
        const size_t withMark = IndexOfRow(4);  // 欧阳…, code 2 and a mark
        const size_t zhang = IndexOfRow(1);
        const size_t sunqi = IndexOfRow(6);  // 4 in its row
        ASSERT_FALSE(page_->Entries()[withMark].mark.empty());
        page_->ChooseStatus(withMark, 3);
        EXPECT_EQ(ShownLabel(page_->Entries()[withMark]), u"备注中...");
        page_->ChooseStatus(zhang, 4);
        page_->ChooseStatus(IndexOfRow(3), 0);  // "menu_0": no change
        ASSERT_TRUE(Until([&] { return !StillMarking(); }));
        EXPECT_EQ(page_->Entries()[withMark].look.label, u"再联系");
        EXPECT_EQ(page_->Entries()[zhang].look.colour, 0xFF0000u);
        EXPECT_EQ(page_->StateOf(zhang), EntryState::kDoNotCall);
        EXPECT_TRUE(hub_->Db().DoNotCall().Contains(u"13800138000"));
        const size_t notices = shell_.notices().size();
        page_->ChooseStatus(sunqi, 1);
        EXPECT_EQ(shell_.notices().size(), notices + 1);
        EXPECT_EQ(LastNotice(),
                  u"号码 13700137000 标记为黑名单，状态不变；如需再拨打，请先将它移出禁止呼叫名单");
        EXPECT_EQ(page_->Entries()[sunqi].marking, 0);

        auto book = Workbook::Open(path);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->ReadNumber(4, kStatusColumn), 3);
        EXPECT_EQ(book->ReadText(4, kMarkColumn), "");
        EXPECT_EQ(book->ReadNumber(1, kStatusColumn), 4);
        EXPECT_EQ(book->ReadNumber(3, kStatusColumn), -3);  // menu_0 wrote nothing
        EXPECT_EQ(book->ReadNumber(6, kStatusColumn), 4);
        // No call was made: no attempt is counted.
        EXPECT_EQ(book->Type(4, kAttemptsColumn), CellType::kEmpty);
        // Read again (a restart): the list shows what the menu chose.
        LoadAndWait(path);
        EXPECT_EQ(page_->Entries()[withMark].status, 3);
        EXPECT_EQ(page_->Entries()[withMark].look.label, u"再联系");
        EXPECT_EQ(page_->Entries()[zhang].status, 4);
        EXPECT_EQ(page_->Entries()[sunqi].status, 4);
    }
}

TEST_F(TempContactsPage, TickedEntriesGoIntoTheContactBookOnce) {
    LoadAndWait(Copy("list.xlsx"));
    EXPECT_FALSE(page_->AddTickedToContacts());
    EXPECT_EQ(LastNotice(), u"请选择要保存的联系人");
    EXPECT_FALSE(page_->TickedRecipients());
    EXPECT_EQ(LastNotice(), u"请先选择要发送的联系人");

    page_->SetTicked(1, true);
    page_->SetTicked(2, true);
    ASSERT_TRUE(page_->AddTickedToContacts());
    EXPECT_EQ(LastNotice(), u"批量添加联系人成功：保存2个");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
    EXPECT_EQ(Scalar("select name || '|' || other || '|' || nameindex || '|' || guisudi from table_contact "
                     "where phone='13800138000'"),
              U8(u"张三|老客户|ZS|" + hub_->Db().Location().Describe(u"13800138000")));
    EXPECT_NE(Scalar("select guisudi from table_contact where phone='13800138000'"), "");

    auto recipients = page_->TickedRecipients();
    ASSERT_TRUE(recipients);
    EXPECT_EQ(recipients->numbers, (std::vector<std::u16string>{u"13800138000", u"13900139000"}));
    EXPECT_EQ(recipients->names, (std::vector<std::u16string>{u"张三", u"王五"}));

    // The tick-all box turns over and every entry follows it.
    EXPECT_TRUE(page_->TickAll());
    EXPECT_EQ(tickChanges_, 1);
    for (const auto& e : page_->Entries())
        EXPECT_TRUE(e.ticked);
    // Every entry: the heading row ("电话" holds no digit) is no contact, and the two saved
    // before are not saved again.
    ASSERT_TRUE(page_->AddTickedToContacts());
    EXPECT_EQ(LastNotice(), u"批量添加联系人成功：保存2个，跳过3个（已在联系人中2个，号码无效1个）");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "4");
    EXPECT_EQ(Scalar("select count(*) from table_contact where name='姓名'"), "0");
    EXPECT_EQ(Scalar("select count(*) from table_contact where guisudi=''"), "0");
    EXPECT_FALSE(page_->TickAll());
    for (const auto& e : page_->Entries())
        EXPECT_FALSE(e.ticked);
    // Only entries without a valid number ticked: nothing is saved, and that is said.
    page_->SetTicked(0, true);
    EXPECT_FALSE(page_->AddTickedToContacts());
    EXPECT_EQ(LastNotice(), u"没有可保存的联系人：跳过1个（号码无效1个）");
}

TEST_F(TempContactsPage, EscapedCharactersComeBackInContacts) {
    // A list whose name and number carry the escapes another program writes for "+" and "&".
    const std::string path = Copy("list.xlsx");
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->WriteText(1, 0, "A<*0*>B"));
    ASSERT_TRUE(book->WriteText(1, 1, "<*_*>8613800138000"));
    ASSERT_TRUE(book->Save(path));
    LoadAndWait(path);
    page_->SetTicked(1, true);
    ASSERT_TRUE(page_->AddTickedToContacts());
    EXPECT_EQ(Scalar("select name || '|' || phone from table_contact"), "A&B|13800138000");
}

TEST_F(TempContactsPage, OnlyTheLatestLoadCounts) {
    const std::string first = Copy("list.xlsx"), second = Copy("empty.xls");
    page_->Load(first, {0, 1, 2}, true);
    page_->Load(second, {0, 1, 2}, true);
    ASSERT_TRUE(Until([&] { return !page_->Loading(); }));
    loop_.runPending();
    EXPECT_EQ(page_->Path(), second);
    EXPECT_TRUE(page_->Entries().empty());
    EXPECT_EQ(loads_, 1);
}

// A read that hangs holds neither the UI thread (a newer load is asked at once and wins once the
// worker is free) nor the end of the program (which leaves the read behind).
TEST_F(TempContactsPage, AReadThatHangsHoldsNeitherANewerLoadNorTheEnd) {
    HangingFile fifo(dir_.file("hangs.xlsx"));
    const std::string list = Copy("list.xlsx");
    EXPECT_TRUE(fifo.ReturnsWhileHanging([&] {
        page_->Load(fifo.path(), {0, 1, 2}, true);
        page_->Load(list, {0, 1, 2}, true);
    }));
    EXPECT_TRUE(page_->Loading());
    fifo.Release();  // the hanging read ends; what it read is dropped
    ASSERT_TRUE(Until([&] { return !page_->Loading(); }));
    loop_.runPending();
    EXPECT_EQ(page_->Path(), list);
    EXPECT_EQ(page_->Entries().size(), 5u);
    EXPECT_EQ(loads_, 1);

    HangingFile again(dir_.file("again.xls"));
    page_->Load(again.path(), {0, 1, 2}, true);
    EXPECT_TRUE(again.ReturnsWhileHanging([&] { page_.reset(); }));
    again.Release();
    loop_.runPending();
    EXPECT_EQ(loads_, 1);  // the page that went is told nothing
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// Working a list as the page asks it: the import report, "dial next" down the due entries, the
// outcome of each call written into its row, a callback as a note with a reminder, the progress
// line, and a list read again (a restart) resuming at the right row with the right attempts.
TEST_F(TempContactsPage, DialNextWorksTheListAndARestartResumesIt) {
    auto box = ReadyBox();
    const CFileConfig& ini = hub_->Ini();
    ini.SetValue(u"call_list_work", u"calling_hours", u"*");
    ini.SetValue(u"call_list_work", u"retry_minutes", u"30");
    const std::time_t t0 = std::time(nullptr);
    std::time_t now = t0;
    page_->SetClock([&] { return now; });
    ASSERT_EQ(hub_->Db().DoNotCall().Add(u"139 0013 9000", u"", DoNotCallSource::kByHand, t0),
              DoNotCallTable::Added::kAdded);
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    // Heading, 张三, 王五 (do not call), 欧阳 (no answer once), 孙七 (4 in its row).
    EXPECT_EQ(page_->ImportReport(), u"共7行，号码4个，重复0个，无效1个，禁呼2个");
    EXPECT_TRUE(hub_->Db().DoNotCall().Contains(u"13700137000"));
    EXPECT_EQ(page_->ProgressLine(), u"共5 待拨2 已拨1 接通0 有意向0 完成0 禁呼2 重复0");

    EXPECT_EQ(page_->DialNext(false), 1u);
    EXPECT_EQ(page_->AwaitingOutcome(), 1u);
    EXPECT_EQ(awaited_, 1);
    EXPECT_TRUE(page_->NotDialledReason().empty());
    ASSERT_TRUE(page_->RecordOutcome(kBusy, u"占线中"));
    EXPECT_FALSE(page_->AwaitingOutcome());
    EXPECT_FALSE(page_->RecordOutcome(kDone, u""));  // nothing awaits an outcome now
    EXPECT_EQ(page_->DialNext(false), 3u);
    ASSERT_TRUE(page_->RecordOutcome(kCallBack, u"明天上午", t0 + 3600));
    ASSERT_TRUE(Until([&] { return !StillMarking(); }));
    EXPECT_EQ(Scalar("select count(*) from table_note where phone='010-62345678' and notetime<>''"), "1");
    EXPECT_EQ(page_->DialNext(false), std::nullopt);
    EXPECT_EQ(LastNotice().substr(0, 12), u"名单中没有待拨打的号码，");
    EXPECT_EQ(page_->NotDialledReason(), LastNotice());  // the page shows the same reason
    EXPECT_EQ(page_->ProgressLine(), u"共5 待拨0 已拨2 接通1 有意向0 完成0 禁呼2 重复0");

    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ReadNumber(1, kStatusColumn), kBusy);
    EXPECT_EQ(book->ReadText(1, kMarkColumn), "占线中");
    EXPECT_EQ(book->ReadNumber(1, kAttemptsColumn), 1);
    EXPECT_EQ(ParseAttemptTime(book->ReadText(1, kLastAttemptColumn)), t0);
    EXPECT_EQ(book->ReadNumber(4, kStatusColumn), kCallBack);
    EXPECT_EQ(book->ReadNumber(4, kAttemptsColumn), 1);

    // A restart half an hour later: the busy row is due again, with its attempt counted.
    page_.reset();
    page_ = std::make_unique<TempContacts>(hub_->PartsForCallList());
    page_->SetView(this);
    now = t0 + 30 * 60;
    page_->SetClock([&] { return now; });
    LoadAndWait(path);
    EXPECT_EQ(page_->Entries()[1].attempts, 1);
    EXPECT_EQ(page_->DialNext(false), 1u);
    ASSERT_TRUE(page_->RecordOutcome(kNoAnswer, u""));
    ASSERT_TRUE(Until([&] { return !StillMarking(); }));
    EXPECT_EQ(Workbook::Open(path)->ReadNumber(1, kAttemptsColumn), 2);
    // At the agreed time the callback comes first.
    now = t0 + 3600 + 60 * 60;
    page_->SkipOutcome();
    EXPECT_EQ(page_->DialNext(false), 3u);
}

// A row whose number is on the do-not-call list (孙七's 4) is never offered, and dialled by hand
// only after the user agrees.
TEST_F(TempContactsPage, ADoNotCallRowIsDialledByHandOnlyWhenTheUserAgrees) {
    auto box = ReadyBox();
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    const size_t sunqi = IndexOfRow(6);
    EXPECT_EQ(page_->StateOf(sunqi), EntryState::kDoNotCall);
    shell_.setConfirmationAnswer(false);
    EXPECT_FALSE(page_->Dial(sunqi, false));
    EXPECT_EQ(awaited_, 0);
    ASSERT_EQ(shell_.questions().size(), 1u);
    EXPECT_EQ(shell_.questions()[0], u"禁止呼叫: 号码 13700137000 在禁止呼叫名单中，仍要拨打吗？");
    EXPECT_EQ(box->Count(), 0u);
    shell_.setConfirmationAnswer(true);
    page_->Dial(sunqi, false);
    // The call began after the question: the page learns of it to show the outcome panel.
    EXPECT_EQ(awaited_, 1);
    EXPECT_EQ(page_->AwaitingOutcome(), sunqi);
    WaitFrames(box, 2);
    ASSERT_TRUE(Until([&] { return !StillMarking(); }));
    // The row keeps its 4; the call is counted.
    auto book = Workbook::Open(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ReadNumber(6, kStatusColumn), kDoNotCall);
    EXPECT_EQ(book->ReadNumber(6, kAttemptsColumn), 1);
}

// The rows a workbook marks 4 join the do-not-call list on the list's worker, with a connection
// of its own: a database another program holds for longer than the window's busy wait neither
// stalls the window nor loses them.
TEST_F(TempContactsPage, RowsMarkedDoNotCallWaitForABusyDatabase) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((docs_ + "/TovrilkaDialer/Data/db_dialer.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    LoadAndWait(Copy("list.xlsx"));
    release.join();
    sqlite3_close(other);
    EXPECT_TRUE(hub_->Db().DoNotCall().Contains(u"13700137000"));
    EXPECT_EQ(page_->StateOf(IndexOfRow(6)), EntryState::kDoNotCall);
    for (const std::u16string& notice : shell_.notices())
        EXPECT_EQ(notice.find(u"禁止呼叫名单"), std::u16string::npos) << U8(notice);
}

// Dialling a row by hand outside the calling hours asks first. The answer holds for the list
// until the hours open again; a refusal holds nothing, and another list asks afresh.
TEST_F(TempContactsPage, AHandDialOutsideTheHoursAsksOncePerList) {
    auto box = ReadyBox();
    hub_->Ini().SetValue(u"call_list_work", u"calling_hours", u"1-5 09:00-18:00");
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 14;  // a Monday
    tm.tm_hour = 20;
    tm.tm_isdst = -1;
    std::time_t now = std::mktime(&tm);
    page_->SetClock([&] { return now; });
    const std::string path = Copy("list.xlsx");
    LoadAndWait(path);
    const size_t zhang = IndexOfRow(1), wangwu = IndexOfRow(3), ouyang = IndexOfRow(4);
    const std::u16string question =
        u"不在拨打时段: 现在不在拨打时段内（1-5 09:00-18:00），下一个时段从12月15日 周二 09:00开始。仍要拨打 "
        u"13800138000 吗？";

    shell_.setConfirmationAnswer(false);
    EXPECT_FALSE(page_->Dial(zhang, false));
    ASSERT_EQ(shell_.questions().size(), 1u);
    EXPECT_EQ(shell_.questions()[0], question);
    EXPECT_EQ(awaited_, 0);
    EXPECT_EQ(box->Count(), 0u);
    // Refused: the next dial asks again; agreed: it dials, and the list's other rows no longer ask.
    shell_.setConfirmationAnswer(true);
    page_->Dial(zhang, false);
    EXPECT_EQ(shell_.questions().size(), 2u);
    EXPECT_EQ(page_->AwaitingOutcome(), zhang);
    page_->SkipOutcome();
    now += 3600;
    EXPECT_TRUE(page_->Dial(wangwu, false));
    EXPECT_EQ(shell_.questions().size(), 2u);
    EXPECT_EQ(awaited_, 2);
    // "Dial next" still keeps to the hours.
    EXPECT_EQ(page_->DialNext(false), std::nullopt);
    EXPECT_EQ(page_->NotDialledReason().substr(0, 10), u"现在不在拨打时段内（");
    // Inside the hours nothing is asked; the next evening asks again.
    now += 14 * 3600;  // Tuesday 11:00
    EXPECT_TRUE(page_->Dial(ouyang, false));
    now += 10 * 3600;  // Tuesday 21:00
    shell_.setConfirmationAnswer(false);
    EXPECT_FALSE(page_->Dial(ouyang, false));
    EXPECT_EQ(shell_.questions().size(), 3u);
    // Agreed again; then another list is a new session and asks again.
    shell_.setConfirmationAnswer(true);
    page_->Dial(ouyang, false);
    EXPECT_EQ(shell_.questions().size(), 4u);
    EXPECT_EQ(awaited_, 4);
    ASSERT_TRUE(Until([&] { return !StillMarking(); }));
    LoadAndWait(Copy("list.xls"));
    shell_.setConfirmationAnswer(false);
    EXPECT_FALSE(page_->Dial(IndexOfRow(1), false));
    EXPECT_EQ(shell_.questions().size(), 5u);
    EXPECT_EQ(awaited_, 4);
}

TEST_F(TempContactsPage, DialNextStaysOutsideTheCallingHours) {
    auto box = ReadyBox();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int today = tm.tm_wday == 0 ? 7 : tm.tm_wday;
    const int other = today % 7 + 1;
    hub_->Ini().SetValue(u"call_list_work", u"calling_hours", ToU16(other) + u" 00:00-24:00");
    if (tm.tm_hour == 23 && tm.tm_min == 59)
        GTEST_SKIP() << "the window starts in a moment";
    LoadAndWait(Copy("list.xlsx"));
    EXPECT_EQ(page_->DialNext(false), std::nullopt);
    EXPECT_EQ(LastNotice().substr(0, 10), u"现在不在拨打时段内（");
    EXPECT_EQ(page_->NotDialledReason(), LastNotice());
    EXPECT_EQ(box->Count(), 0u);
}

}  // namespace
}  // namespace tvk
