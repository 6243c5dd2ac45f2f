// Notes on the real main window: the notes page (list, new, edit, tick, delete), the note editor
// with its refusal, the reminder-time dialog with its caps and checks, the reminder window
// "笔记提醒", and the places that open notes: call-log entries and the call windows.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "common/text.h"
#include "common/time_text.h"
#include "ui/entry_list.h"
#include "ui/message_windows.h"
#include "ui/notepad_edit.h"
#include "ui/notepad_time.h"
#include "ui/page_notes.h"
#include "ui/page_records.h"
#include "ui/qt_text.h"
#include "ui/record_model.h"
#include "ui_harness.h"

namespace tvk::test {

// NotesTest builds and starts a new harness in init for every test, on page index 4, the notes
// page. cleanup drops it, so every test begins with empty tables.
class NotesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    CPageNotes* Page() { return h_->Window().NotesPage(); }
    bool Settled() {
        // Settled also waits for the records page, because saving a note tied to a call changes
        // how that page draws its entry.
        return h_->WaitFor([&] { return !Page()->Loading() && !h_->Window().Records()->Loading(); });
    }
    MessageWindows& Windows() { return *h_->Shell().Messages(); }
    static void Click(QWidget* w, const char* name) {
        auto* button = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Edit returns null when no such line edit exists, and callers use the result without
    // checking.
    static QLineEdit* Edit(QWidget* w, const char* name) {
        return w->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QString ButtonText(QWidget* w, const char* name) {
        return w->findChild<QAbstractButton*>(QString::fromLatin1(name))->text();
    }
    // Unlike the message tests' helper, this one always clicks the centre of PartRect, even for
    // kBody.
    static void ClickEntry(QListView* list, int row, EntryDelegate::Part part) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        const QRect item = list->visualRect(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, EntryDelegate::PartRect(item, part).center());
    }
    // The editor is opened through the page button and then taken from MessageWindows::Note.
    CNotepadEdit* NewNoteFromThePage() {
        Click(Page(), "ButtonNewNote");
        return Windows().Note();
    }
    // The time dialog belongs to the editor and is reached through CNotepadEdit::TimeDialog.
    CNotepadTime* OpenTimeDialog(CNotepadEdit* editor) {
        Click(editor, "ButtonTime");
        return editor->TimeDialog();
    }
    // Replaces a field's text as a user would: select all, type.
    static void Retype(QLineEdit* edit, const QString& text) {
        // With all text selected, the first typed key replaces it. The field's capping therefore
        // judges the whole new number, not one appended to the old.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        h_->Window().SelectPage(4);
        QVERIFY(Settled());
    }
    void cleanup() { h_.reset(); }

    // Saving with no content is refused with a notice, and the editor stays open.
    void aNewNoteNeedsContentAndIsStoredWithoutAReminder() {
        CNotepadEdit* editor = NewNoteFromThePage();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("新建笔记"));
        QCOMPARE(ButtonText(editor, "ButtonTime"), QStringLiteral("提醒时间"));
        Click(editor, "ButtonSave");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请填写笔记内容后再保存"));
        QVERIFY(editor->isVisible());

        TypeInto(Edit(editor, "EditName"), QStringLiteral("王经理"));
        // The phone goes in through keyClicks because digits are Latin-1. TypeInto is needed only
        // for the Chinese fields.
        QTest::keyClicks(Edit(editor, "EditPhone"), QStringLiteral("13800138000"));
        TypeInto(editor->findChild<QPlainTextEdit*>("EditNotepad"), QStringLiteral("周五前发报价"));
        QPointer<CNotepadEdit> alive(editor);
        Click(editor, "ButtonSave");
        // A saved editor may be hidden or deleted; either one passes.
        QVERIFY(alive.isNull() || !alive->isVisible());
        QVERIFY(Settled());
        // A note with no reminder stores an empty notetime, and a note not made from a call stores
        // logid 0.
        QCOMPARE(
            h_->Scalar("select name || '|' || phone || '|' || notetime || '|' || content || '|' || logid "
                       "from table_note"),
            std::string("王经理|13800138000||周五前发报价|0"));
        QCOMPARE(Page()->Model()->rowCount(), 1);
        // The page shows 不提醒 as the time of a note with no reminder.
        QCOMPARE(Page()->Model()->data(Page()->Model()->index(0), EntryListModel::kTimeRole).toString(),
                 QStringLiteral("不提醒"));
    }

    void theReminderTimeIsCappedWhileTypingPaddedAndStored() {
        CNotepadEdit* editor = NewNoteFromThePage();
        CNotepadTime* time = OpenTimeDialog(editor);
        QVERIFY(time && time->isVisible());
        QCOMPARE(time->windowTitle(), QStringLiteral("设置笔记提醒时间"));
        // Opening the time dialog changes the editor's button from 提醒时间 to 不提醒.
        QCOMPARE(ButtonText(editor, "ButtonTime"), QStringLiteral("不提醒"));
        const struct {
            const char* field;
            const char* typed;
            const char* shown;
        } caps[] = {{"EditMonth", "13", "12"},  {"EditDay", "32", "31"},    {"EditHour", "24", "23"},
                    {"EditMinute", "60", "59"}, {"EditSecond", "60", "59"}, {"EditMonth", "7", "7"},
                    {"EditDay", "4", "4"},      {"EditHour", "9", "9"},     {"EditMinute", "5", "5"},
                    {"EditSecond", "0", "0"}};
        // Each out-of-range value is lowered to its field's maximum as it is typed, for example
        // month 13 shows 12 and minute 60 shows 59. The last five rows then set the valid time the
        // save uses.
        for (const auto& c : caps) {
            Retype(Edit(time, c.field), QString::fromLatin1(c.typed));
            QCOMPARE(Edit(time, c.field)->text(), QString::fromLatin1(c.shown));
        }
        Retype(Edit(time, "EditYear"), QStringLiteral("2031"));
        Click(time, "ButtonSave");
        // The button shows the chosen time with every part zero-padded: month 7 becomes 07, hour 9
        // becomes 09.
        QCOMPARE(ButtonText(editor, "ButtonTime"), QStringLiteral("2031-07-04 09:05:00"));
        // QDateTime built this way is in local time. The stored notetime must be its seconds since
        // the epoch, written as text.
        const qint64 seconds = QDateTime(QDate(2031, 7, 4), QTime(9, 5, 0)).toSecsSinceEpoch();

        TypeInto(editor->findChild<QPlainTextEdit*>("EditNotepad"), QStringLiteral("续约"));
        Click(editor, "ButtonSave");
        QVERIFY(Settled());
        QCOMPARE(h_->Scalar("select notetime from table_note"), std::to_string(seconds));
        // The saved note has id 1 and a future time, so it is the only reminder registered.
        QCOMPARE(h_->Hub().ReminderList(), std::set<int>{1});
    }

    // The rows cover a day that does not exist, a year before 1970, and an empty day; each has its
    // own notice.
    void badTimesAreRefusedAndChangeNothing_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("notice");
        QTest::newRow("31 February") << "2031"
                                     << "2"
                                     << "31"
                                     << "提醒时间不存在，请检查日期和时间";
        QTest::newRow("before 1970") << "1969"
                                     << "12"
                                     << "31"
                                     << "提醒时间不能早于1970年";
        QTest::newRow("empty day") << "2031"
                                   << "2"
                                   << ""
                                   << "提醒时间只能填写数字，请重新填写";
    }
    void badTimesAreRefusedAndChangeNothing() {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, notice);
        CNotepadEdit* editor = NewNoteFromThePage();
        CNotepadTime* time = OpenTimeDialog(editor);
        // The year field rejects a letter typed as a key.
        QTest::keyClicks(Edit(time, "EditYear"), QStringLiteral("x"));  // letters are not taken
        QVERIFY(!Edit(time, "EditYear")->text().contains(QLatin1Char('x')));
        // setText skips the per-key capping, so these values are judged only when ButtonSave is
        // pressed.
        Edit(time, "EditYear")->setText(year);
        Edit(time, "EditMonth")->setText(month);
        Edit(time, "EditDay")->setText(day);
        Click(time, "ButtonSave");
        QCOMPARE(h_->NoticeText(), notice);
        QVERIFY(time->isVisible());
        // A refused time leaves the editor's button at 不提醒.
        QCOMPARE(ButtonText(editor, "ButtonTime"), QStringLiteral("不提醒"));
        time->close();
        QTest::keyClicks(editor->findChild<QPlainTextEdit*>("EditNotepad"), QStringLiteral("x"));
        Click(editor, "ButtonSave");
        // The note is still saved after the dialog is closed, and its notetime stays empty.
        QCOMPARE(h_->Scalar("select notetime from table_note"), std::string(""));
    }

    void anEntryOpensItsNoteToEditAndTickedNotesGo() {
        CTvkDataNote a, b;
        a.phone = u"10086";
        a.content = u"旧的";
        b.phone = u"95555";
        b.content = u"另一条";
        // Note b gets a reminder two hours ahead, so it is listed with a formatted time instead of
        // 不提醒.
        b.notetime = ToU16(std::time(nullptr) + 7200);
        QVERIFY(h_->Hub().Db().Notes().Add(a));
        QVERIFY(h_->Hub().Db().Notes().Add(b));
        Page()->Reload();
        QVERIFY(Settled());
        QCOMPARE(Page()->Model()->rowCount(), 2);
        // b was added after a and comes first, so row 0 is b and row 1 is a.
        QCOMPARE(Page()->Note(0).content, u"另一条");  // newest first

        // Row 1 is note a, whose id is 1, as the later query assumes.
        ClickEntry(Page()->View(), 1, EntryDelegate::kAction);
        CNotepadEdit* editor = Windows().Note();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("编辑笔记"));
        QCOMPARE(editor->findChild<QPlainTextEdit*>("EditNotepad")->toPlainText(), QStringLiteral("旧的"));
        QCOMPARE(ButtonText(editor, "ButtonTime"), QStringLiteral("不提醒"));
        editor->findChild<QPlainTextEdit*>("EditNotepad")->setPlainText(QStringLiteral("新的"));
        Click(editor, "ButtonSave");
        QVERIFY(Settled());
        // The count of 1 with the new content shows the edit replaced id 1 in place.
        QCOMPARE(h_->Scalar("select count(*) || ':' || content from table_note where id=1"),
                 std::string("1:新的"));

        ClickEntry(Page()->View(), 0, EntryDelegate::kAction);
        // The button shows b's time as FormatNoteTime prints the integer that starts notetime.
        QCOMPARE(ButtonText(Windows().Note(), "ButtonTime"), ToQ(FormatNoteTime(LeadingInteger(b.notetime))));
        Windows().Note()->close();

        // Tick-all followed by delete removes both notes from the list and the table.
        QTest::mouseClick(Page()->findChild<QCheckBox*>("CheckAllNote"), Qt::LeftButton);
        Click(Page(), "ButtonDeleteNote");
        QVERIFY(Settled());
        QCOMPARE(Page()->Model()->rowCount(), 0);
        QCOMPARE(h_->Scalar("select count(*) from table_note"), std::string("0"));
    }

    void aReminderOpensItsWindowWhenItsTimeComes() {
        CTvkDataNote note;
        note.name = u"王经理";
        note.phone = u"13800138000";
        note.content = u"打电话确认合同";
        // The reminder is due two seconds after it is stored. Reload below arms it, and the wait
        // allows up to 10000 ms.
        note.notetime = ToU16(std::time(nullptr) + 2);
        QVERIFY(h_->Hub().Db().Notes().Add(note));
        Page()->Reload();  // loading the notes arms their reminders
        QVERIFY(Settled());
        QVERIFY(h_->WaitFor([&] { return !Windows().Reminders().empty(); }, 10000));
        CNotepadEdit* reminder = Windows().Reminders().front();
        QVERIFY(reminder->isVisible());
        QCOMPARE(reminder->windowTitle(), QStringLiteral("笔记提醒"));
        QCOMPARE(Edit(reminder, "EditName")->text(), QStringLiteral("王经理"));
        QCOMPARE(Edit(reminder, "EditPhone")->text(), QStringLiteral("13800138000"));
        QCOMPARE(reminder->findChild<QPlainTextEdit*>("EditNotepad")->toPlainText(),
                 QStringLiteral("打电话确认合同"));
        QCOMPARE(ButtonText(reminder, "ButtonTime"), ToQ(FormatNoteTime(LeadingInteger(note.notetime))));
        // The reminder window shows the note read-only.
        QVERIFY(reminder->findChild<QPlainTextEdit*>("EditNotepad")->isReadOnly());
        QPointer<CNotepadEdit> alive(reminder);
        // Pressing ButtonSave in the reminder deletes the window, while the note row stays in the
        // table unchanged.
        Click(reminder, "ButtonSave");
        QVERIFY(h_->WaitFor([&] { return alive.isNull(); }));
        QCOMPARE(h_->Scalar("select content from table_note"), std::string("打电话确认合同"));
    }

    void aCallsEntryWritesItsNoteThenOpensIt() {
        CTvkDataCallLog call;
        call.phone = u"62345678";
        call.type = kCallFixedIn;
        call.logtime = u"2024/03/07 10:00:00";
        QVERIFY(h_->Hub().Db().CallLog().Add(call));
        // Page index 0 is the records page, which is reloaded so the new call appears as row 0.
        h_->Window().SelectPage(0);
        h_->Window().Records()->Reload();
        QVERIFY(Settled());
        CPageRecords* records = h_->Window().Records();
        // clickNote hits the note button that RecordDelegate draws on row 0 of the records list.
        auto clickNote = [&] {
            QListView* list = records->List();
            const QModelIndex index = records->Model()->index(0);
            QTest::mouseClick(
                list->viewport(), Qt::LeftButton, {},
                RecordDelegate::ButtonRect(list->visualRect(index), RecordDelegate::kNote).center());
        };
        clickNote();
        CNotepadEdit* editor = Windows().Note();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("新建笔记"));
        // A note started from a call entry carries that call's id as logid.
        QCOMPARE(editor->Draft().logid, h_->Hub().Db().CallLog().LatestOfAccount().id);
        editor->findChild<QPlainTextEdit*>("EditNotepad")->setPlainText(QStringLiteral("客户要报价"));
        Click(editor, "ButtonSave");
        QVERIFY(Settled());
        // The entry now shows that its call has a note, and opens it to edit.
        QCOMPARE(
            records->Model()->data(records->Model()->index(0), RecordListModel::kNoteImageRole).toString(),
            QStringLiteral("button_notepad.png"));
        // Once the call has a note, the same button opens that note for editing instead of a new
        // one.
        clickNote();
        editor = Windows().Note();
        QCOMPARE(editor->windowTitle(), QStringLiteral("编辑笔记"));
        QCOMPARE(editor->findChild<QPlainTextEdit*>("EditNotepad")->toPlainText(),
                 QStringLiteral("客户要报价"));
        QCOMPARE(ButtonText(editor, "ButtonTime"), QStringLiteral("不提醒"));
    }

    void aCallWindowWritesANoteAndListsItWithItsRecording() {
        // A fixed-line caller frame for the plugged box opens the incoming-call window, CCallInUI.
        auto box = h_->PlugReady(0, 2, "010");
        h_->Receive(box, FixedCallerFrame("62345678"));
        QWidget* call = UiHarness::TopWindow(QStringLiteral("CCallInUI"));
        QVERIFY(call);
        Click(call, "ButtonRemark");
        CNotepadEdit* editor = Windows().Note();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("新建笔记"));
        // The editor opened from the call window is placed at (200, 120).
        QCOMPARE(editor->pos(), QPoint(200, 120));
        QCOMPARE(Edit(editor, "EditPhone")->text(), QStringLiteral("62345678"));
        editor->findChild<QPlainTextEdit*>("EditNotepad")->setPlainText(QStringLiteral("约了周三"));
        Click(editor, "ButtonSave");
        // The note saved during the call is tied to the latest call of the account.
        const int logid = h_->Hub().Db().CallLog().LatestOfAccount().id;
        QCOMPARE(h_->Scalar("select logid from table_note"), std::to_string(logid));

        // The call is recorded; its note in the remarks panel gets a play button.
        h_->Receive(box, ShortFrame(0xA0));
        // Forty 62-byte audio packets are delivered between the two short frames, alternating
        // between two byte values.
        for (int i = 0; i < 40; ++i)
            h_->Deliver(box, DeviceMessage::kAudio, Bytes(62, static_cast<uint8_t>(i % 2 ? 40 : 220)));
        h_->Receive(box, ShortFrame(0xA1));
        Click(call, "ButtonView");
        auto* list = call->findChild<QListWidget*>("ListRemark");
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("约了周三")));
        auto* play = list->itemWidget(list->item(0))->findChild<QAbstractButton*>("ButtonRemarkPlay");
        QVERIFY(play);
        QTest::mouseClick(play, Qt::LeftButton);
        // While playing, the button's image switches to the stop picture. When the recording ends
        // it returns to the start picture, which the wait checks.
        QCOMPARE(play->property("image").toString(), QStringLiteral("button_rec_stop.png"));
        // It plays to its end and shows "play" again.
        QVERIFY(h_->WaitFor(
            [&] { return play->property("image").toString() == QStringLiteral("button_rec_start.png"); }));
        Click(call, "ButtonView");
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::NotesTest)
#include "tst_notes.moc"
