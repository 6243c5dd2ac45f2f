// The rules of the SMS, template and note dialogs that need no hub: recipients, refusals, the
// template picker's choice, and the reminder-time dialog's caps and checks.
#include <gtest/gtest.h>

#include "common/text.h"
#include "messages/note_draft.h"
#include "messages/note_time.h"
#include "messages/sms_rules.h"
#include "messages/template_rules.h"
#include "support/beijing_time.h"

namespace tvk {
namespace {

// ComposeRecipients puts the typed number first, as a recipient with an empty name, then every
// tile in its own order. An empty typed number adds nobody, so the result equals the tiles, and
// with no tiles either the list is empty.
TEST(SmsRecipients, TheTypedNumberComesFirstThenEveryTile) {
    const std::vector<SmsRecipient> tiles{{u"张三", u"13800138000"}, {u"", u"95555"}};
    EXPECT_EQ(ComposeRecipients(u"10086", tiles),
              (std::vector<SmsRecipient>{{u"", u"10086"}, {u"张三", u"13800138000"}, {u"", u"95555"}}));
    EXPECT_EQ(ComposeRecipients(u"", tiles), tiles);
    EXPECT_TRUE(ComposeRecipients(u"", {}).empty());
}

// Correspondents reads the list as newest first and keeps the first row seen for each number. Rows
// with an empty phone are dropped.
TEST(SmsRecipients, RecentCorrespondentsAreOnePerNumberNewestFirst) {
    std::vector<CTvkDataSMS> list(4);
    list[0].phone = u"10086";
    list[1].phone = u"13800138000";
    list[1].name = u"张三";
    list[2].phone = u"10086";  // an older message to the same number
    list[2].name = u"旧名字";
    list[3].phone = u"";  // a row without a number offers nobody
    const auto people = Correspondents(list);
    // Four rows give two people: the two rows for 10086 collapse into one, and the row without a
    // number offers nobody.
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].phone, u"10086");
    // The name comes from the newest row for 10086, which has none, not from the older row's name.
    EXPECT_EQ(people[0].name, u"");
    EXPECT_EQ(people[1].name, u"张三");
}

// One row per input. The expected text is the refusal that each dialog would show, and an empty
// text means the message may be sent.
struct RefusalCase {
    const char* name;
    size_t recipients;
    std::u16string text;
    bool link;
    std::u16string newDialog;
    std::u16string conversation;
};

class SmsRefusals : public testing::TestWithParam<RefusalCase> {};

// Both checks run on the same text and link flag. ConversationSmsRefusal takes no recipient count,
// so the zero-recipient case is refused there only for its empty text.
TEST_P(SmsRefusals, InTheirOrder) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(NewSmsRefusal(c.recipients, c.text, c.link), c.newDialog);
    EXPECT_EQ(ConversationSmsRefusal(c.text, c.link), c.conversation);
}

// The cases fix the order of the checks. Recipients are checked first, then content, then the
// link; text_before_link shows that empty text outranks a missing link. Tabs, CR/LF and the
// ideographic space U+3000 all count as blank. Each name becomes a gtest name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmsRefusals,
    testing::Values(
        RefusalCase{"goes", 1, u"你好", true, u"", u""},
        RefusalCase{"no_recipient_comes_first", 0, u"", false, u"联系人不能为空", u"发送内容不能为空"},
        RefusalCase{"empty_text", 2, u"", true, u"发送内容不能为空", u"发送内容不能为空"},
        RefusalCase{"blanks_and_line_breaks", 2, u" \t\r\n\u3000", true, u"发送内容不能为空",
                    u"发送内容不能为空"},
        RefusalCase{"no_link", 1, u"x", false, u"请先连接设备并开启手机版Tovrilka拨号，再发送短信",
                    u"请先连接设备并开启手机版Tovrilka拨号器，再发送短信"},
        RefusalCase{"text_before_link", 1, u"", false, u"发送内容不能为空", u"发送内容不能为空"}),
    [](const auto& p) { return std::string(p.param.name); });

// The same refusal covers a missing title and missing content. A title of two spaces counts as
// empty, so the check trims before testing.
TEST(Templates, TitleAndContentAreBothNeeded) {
    EXPECT_EQ(TemplateRefusal(u"问候", u"你好"), u"");
    EXPECT_EQ(TemplateRefusal(u"问候", u""), u"模版标题和内容不能为空");
    EXPECT_EQ(TemplateRefusal(u"", u"你好"), u"模版标题和内容不能为空");
    EXPECT_EQ(TemplateRefusal(u"  ", u"你好"), u"模版标题和内容不能为空");
}

// ChosenTemplateText takes the last item whose flag is true: {true, false, true} gives "third",
// not "first". With no flag set, or no items at all, it gives an empty string.
TEST(Templates, ThePickerGivesTheLastSelectedContent) {
    std::vector<CTvkDataTempSMS> list(3);
    list[0].content = u"first";
    list[1].content = u"second";
    list[2].content = u"third";
    EXPECT_EQ(ChosenTemplateText(list, {false, true, false}), u"second");
    EXPECT_EQ(ChosenTemplateText(list, {true, false, true}), u"third");
    EXPECT_EQ(ChosenTemplateText(list, {false, false, false}), u"");
    EXPECT_EQ(ChosenTemplateText(list, {true}), u"first");  // flags missing count as unselected
    EXPECT_EQ(ChosenTemplateText({}, {}), u"");
}

// Blank content, newlines included, is refused. A default NoteDraft is a new note whose time field
// shows a placeholder, and Title() follows `mode`.
TEST(Notes, ContentIsNeededAndTitlesFollowTheMode) {
    EXPECT_EQ(NoteRefusal(u"回电"), u"");
    EXPECT_EQ(NoteRefusal(u""), u"请填写笔记内容后再保存");
    EXPECT_EQ(NoteRefusal(u" \n "), u"请填写笔记内容后再保存");
    NoteDraft d;
    EXPECT_EQ(d.Title(), u"新建笔记");
    EXPECT_EQ(d.timeText, u"提醒时间");
    d.mode = NoteMode::kEdit;
    EXPECT_EQ(d.Title(), u"编辑笔记");
    d.mode = NoteMode::kReminder;
    EXPECT_EQ(d.Title(), u"笔记提醒");
}

// Each field has a ceiling: month 12, day 31, hour 23, minute and second 59. A typed value above
// the ceiling is replaced by it, so "13" and "123" both show "12". Values at or below it stay as
// typed, leading zero and all ("05"), and empty stays empty. Day 31 is allowed for every month
// here; ParseReminderTime refuses days that do not exist.
TEST(ReminderFields, CappedWhileTyping) {
    const struct {
        ReminderField field;
        std::u16string typed, shown;
    } cases[] = {
        {ReminderField::kMonth, u"13", u"12"},    {ReminderField::kMonth, u"12", u"12"},
        {ReminderField::kMonth, u"1", u"1"},      {ReminderField::kMonth, u"7", u"7"},
        {ReminderField::kMonth, u"99", u"12"},    {ReminderField::kMonth, u"123", u"12"},
        {ReminderField::kDay, u"32", u"31"},      {ReminderField::kDay, u"31", u"31"},
        {ReminderField::kDay, u"4", u"4"},        {ReminderField::kHour, u"24", u"23"},
        {ReminderField::kHour, u"23", u"23"},     {ReminderField::kMinute, u"60", u"59"},
        {ReminderField::kSecond, u"60", u"59"},   {ReminderField::kSecond, u"05", u"05"},
        {ReminderField::kYear, u"9999", u"9999"}, {ReminderField::kMonth, u"", u""},
    };
    // The typed text is printed on a failure, so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(CapReminderField(c.field, c.typed), c.shown) << U8(c.typed);
}

// In the fixture's local zone, 08:00 on 1 January 1970 is epoch second 0, as the epoch case below
// shows.
class ReminderTimes : public test::BeijingTimeTest {};

// Single-digit fields are padded to two digits and joined as "YYYY-MM-DD hh:mm:ss", so "9", "5",
// "7" become "09:05:07". The seconds value is read in local time, and the leap day of 2024 is
// accepted.
TEST_F(ReminderTimes, PaddedJoinedAndReadAsLocalTime) {
    auto t = ParseReminderTime({u"2016", u"12", u"28", u"9", u"5", u"7"});
    // The assert stops the test before t-> is read on a failed parse.
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t->text, u"2016-12-28 09:05:07");
    EXPECT_EQ(t->seconds, kSample);
    auto leap = ParseReminderTime({u"2024", u"2", u"29", u"23", u"59", u"59"});
    ASSERT_TRUE(leap.ok()) << leap.error();
    EXPECT_EQ(leap->text, u"2024-02-29 23:59:59");
    auto epoch = ParseReminderTime({u"1970", u"1", u"1", u"8", u"0", u"0"});  // 00:00 UTC
    ASSERT_TRUE(epoch.ok()) << epoch.error();
    EXPECT_EQ(epoch->seconds, 0);
}

// Three refusals come in order. First the form: digits only, no empty field, and at most four
// digits ("20245" is refused with the digits message). Next the date must exist: 31 February, 29
// February 2023, month 0, day "00", hour 24 and second 60 all fail. Last, the instant is compared
// with the epoch, so 07:59:59 local on 1 January 1970 is already too early. A two-digit year is
// read as year 24, not widened to 2024.
TEST_F(ReminderTimes, BadFieldsAreRefusedWithAMessage) {
    const struct {
        const char* why;
        ReminderFields fields;
        const char* message;
    } cases[] = {
        {"letters", {u"2024", u"1a", u"1", u"1", u"1", u"1"}, "提醒时间只能填写数字，请重新填写"},
        {"empty field", {u"2024", u"1", u"", u"1", u"1", u"1"}, "提醒时间只能填写数字，请重新填写"},
        {"long field", {u"20245", u"1", u"1", u"1", u"1", u"1"}, "提醒时间只能填写数字，请重新填写"},
        {"31 February", {u"2024", u"2", u"31", u"10", u"0", u"0"}, "提醒时间不存在，请检查日期和时间"},
        {"29 February 2023", {u"2023", u"2", u"29", u"10", u"0", u"0"}, "提醒时间不存在，请检查日期和时间"},
        {"month 0", {u"2024", u"0", u"10", u"10", u"0", u"0"}, "提醒时间不存在，请检查日期和时间"},
        {"day 0", {u"2024", u"3", u"00", u"10", u"0", u"0"}, "提醒时间不存在，请检查日期和时间"},
        {"hour 24", {u"2024", u"3", u"1", u"24", u"0", u"0"}, "提醒时间不存在，请检查日期和时间"},
        {"second 60", {u"2024", u"3", u"1", u"1", u"0", u"60"}, "提醒时间不存在，请检查日期和时间"},
        {"before 1970", {u"1969", u"12", u"31", u"23", u"59", u"59"}, "提醒时间不能早于1970年"},
        {"before 1970 UTC", {u"1970", u"1", u"1", u"7", u"59", u"59"}, "提醒时间不能早于1970年"},
        {"two-digit year", {u"24", u"3", u"1", u"10", u"0", u"0"}, "提醒时间不能早于1970年"},
    };
    // The assert guarantees that error() is read only from a failed result.
    for (const auto& c : cases) {
        auto t = ParseReminderTime(c.fields);
        ASSERT_FALSE(t.ok()) << c.why;
        EXPECT_EQ(t.error(), c.message) << c.why;
    }
}

// StoredReminderSeconds reads the leading integer. Leading blanks are skipped, digits stop at the
// first other character (" 12abc" gives 12), and a minus sign is kept. Text with no digits gives
// nullopt.
TEST(StoredReminders, ReadAsTheNoteListsReadThem) {
    EXPECT_EQ(StoredReminderSeconds(u"1700000000"), 1700000000);
    EXPECT_EQ(StoredReminderSeconds(u" 12abc"), 12);
    EXPECT_EQ(StoredReminderSeconds(u""), std::nullopt);
    EXPECT_EQ(StoredReminderSeconds(u"不提醒"), std::nullopt);
    EXPECT_EQ(StoredReminderSeconds(u"-5"), -5);
}

}  // namespace
}  // namespace tvk
