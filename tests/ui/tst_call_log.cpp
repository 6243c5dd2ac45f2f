// The call-log page: entries with their type icons, the empty entry, playing recordings, tick
// all and delete, the day filter, the dial pad and the number field, the entry buttons, loads
// that overtake each other, and a long log read off the UI thread (its newest calls first).
#include <QAbstractButton>
#include <QCheckBox>
#include <QDate>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolTip>

#include "app/call_log_reader.h"
#include "common/text.h"
#include "ui/page_records.h"
#include "ui/record_model.h"
#include "ui/soft_keyboard.h"
#include "ui_harness.h"

namespace tvk::test {

// Each test starts from a newly started harness whose first load has finished; StartWithCalls
// replaces that harness when a test needs a long log.
class CallLogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    CPageRecords* Page() { return h_->Window().Records(); }
    RecordListModel* Model() { return Page()->Model(); }
    // True once the page reports it is no longer loading, within whatever wait the harness's
    // WaitFor allows.
    bool Settled() {
        return h_->WaitFor([&] { return !Page()->Loading(); });
    }
    QVariant Data(int row, int role) { return Model()->data(Model()->index(row), role); }
    QString PlayImage(int row) { return Data(row, RecordListModel::kPlayImageRole).toString(); }
    // Scrolls first, because the visualRect of a row out of view is no place to click. The click
    // lands on the centre of the button's rectangle, which the delegate derives from the row's
    // rectangle, and it goes to the viewport, where the list takes its mouse events.
    void ClickEntry(int row, RecordDelegate::Button button) {
        QListView* list = Page()->List();
        const QModelIndex index = Model()->index(row);
        list->scrollTo(index);
        const QPoint at = RecordDelegate::ButtonRect(list->visualRect(index), button).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Controls of this page ("ButtonDelete" is also the contacts page's clear button).
    void Click(const char* name) {
        QTest::mouseClick(Page()->findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    // Writes the row straight into the database; the page shows it only after Reload or a later
    // load.
    void AddCall(const std::u16string& phone, int type, const std::u16string& time,
                 const std::u16string& record = u"") {
        CTvkDataCallLog row;
        row.phone = phone;
        row.type = type;
        row.logtime = time;
        row.recordid = record;
        QVERIFY(h_->Hub().Db().CallLog().Add(row));
    }
    std::shared_ptr<WireBox> ConfiguredBox(int status, int kind = 1) {
        return h_->PlugReady(status, kind, "010");
    }
    // A call recorded through a serial box (its 8-bit audio between 0xA0 and 0xA1).
    void RecordedCall(const std::shared_ptr<WireBox>& box, const std::string& digits) {
        // Sends sixty audio blocks of 62 bytes, 3720 bytes in all, whose value flips block by
        // block: odd i gives 40 and even i gives 220. The helper ends by waiting for the page to
        // settle.
        h_->Receive(box, FixedCallerFrame(digits));
        h_->Receive(box, ShortFrame(0xA0));
        for (int i = 0; i < 60; ++i)
            h_->Deliver(box, DeviceMessage::kAudio, Bytes(62, static_cast<uint8_t>(i % 2 ? 40 : 220)));
        h_->Receive(box, ShortFrame(0xA1));
        h_->Receive(box, ShortFrame(0x14));
        QVERIFY(Settled());
    }

    // The program again with `count` calls in the log: call i (1..count) from 138 and i in eight
    // digits, on 2024/03/07 for the first half and on 2024/03/08 for the rest.
    void StartWithCalls(int count) {
        // The old harness goes first, then the new one runs the seeding SQL. The recursive CTE
        // counts i from 1 to count, and the phone is 138 followed by i in eight digits (i = 7
        // gives 13800000007). With count 3000, rows 1 to 1500 fall on 2024/03/07 and 1501 to 3000
        // on 2024/03/08, all of type 1.
        h_.reset();
        h_ = std::make_unique<UiHarness>(std::vector<std::string>{
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
            std::to_string(count) +
            ") insert into table_log(user, name, phone, logtime, type, guisudi) select '', '', '138' || "
            "printf('%08d', i), case when i <= " +
            std::to_string(count / 2) +
            " then '2024/03/07 09:00:00' else '2024/03/08 09:00:00' end, 1, '' from n"});
        h_->Start();
        QVERIFY(Settled());
    }
    // What the list goes through: its resets, and the rows inserted (first and last of each).
    struct ListEvents {
        int resets = 0;
        std::vector<std::pair<int, int>> inserted;
    };
    // Each reset adds one, and each insertion adds its (first, last) range, so a test can check
    // that the ranges follow one another.
    void Record(ListEvents& events) {
        connect(Model(), &QAbstractItemModel::modelReset, this, [&events] { ++events.resets; });
        connect(Model(), &QAbstractItemModel::rowsInserted, this,
                [&events](const QModelIndex&, int first, int last) {
                    events.inserted.emplace_back(first, last);
                });
    }

  private slots:
    // Settled here means each test begins after the first load of the log is done.
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        QVERIFY(Settled());
    }
    void cleanup() { h_.reset(); }

    // With no calls, the list holds one placeholder row with record id 9999. Ticking all ticks
    // nothing, and deleting leaves the placeholder.
    void emptyLogShowsOnlyTheEmptyEntry() {
        QCOMPARE(Model()->rowCount(), 1);
        QVERIFY(Model()->IsEmptyEntry(0));
        QCOMPARE(Data(0, Qt::DisplayRole).toString(), QStringLiteral("您还没有任何通话记录哦"));
        QCOMPARE(Data(0, RecordListModel::kRecordIdRole).toInt(), 9999);
        QTest::mouseClick(h_->Child<QCheckBox>("CheckAll"), Qt::LeftButton);
        QVERIFY(Model()->CheckedIds().empty());
        Click("ButtonDelete");
        QCOMPARE(Model()->rowCount(), 1);
        QVERIFY(Model()->IsEmptyEntry(0));
    }

    // Each data row runs the test once with its own init and cleanup, so every frame meets a new
    // harness. The first frame is copied byte for byte from the Bytes that FixedCallerFrame
    // builds.
    void callsAppearWithTheirTypeIcon_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("icon");
        const Bytes fixed = FixedCallerFrame("62345678");
        QTest::newRow("fixed line, incoming")
            << QByteArray(reinterpret_cast<const char*>(fixed.data()), fixed.size()) << "62345678"
            << "call_type_phone_in.png";
        QTest::newRow("phone, incoming") << QByteArray::fromHex("a5340701020355") << "123"
                                         << "call_type_mobile_in.png";
        QTest::newRow("missed") << QByteArray::fromHex("a532180000000000000000000103080000010308000000 55")
                                << "13800138000"
                                << "call_type_phone_in_miss.png";
    }
    void callsAppearWithTheirTypeIcon() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, phone);
        QFETCH(QString, icon);
        // A plain plugged box, not a configured one, is enough for the incoming call to be logged.
        auto box = h_->Plug(u"box");
        h_->Receive(box, Bytes(frame.begin(), frame.end()));
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 1);
        QVERIFY(!Model()->IsEmptyEntry(0));
        QCOMPARE(Data(0, RecordListModel::kPhoneRole).toString(), phone);
        QCOMPARE(Data(0, RecordListModel::kTypeIconRole).toString(), icon);
        // A call with no note shows the pen image, and its play button is at rest.
        QCOMPARE(Data(0, RecordListModel::kNoteImageRole).toString(), QStringLiteral("button_pen.png"));
        QCOMPARE(PlayImage(0), QStringLiteral("button_rec_start.png"));
    }

    void dialledCallsAppearWithTheirTypeIcon() {
        auto box = ConfiguredBox(4);
        QTest::keyClicks(h_->Child<QLineEdit>("EditPhoneNumber"), QStringLiteral("62345678"));
        Click("ButtonMainCallTel");
        QVERIFY(Settled());
        QCOMPARE(Data(0, RecordListModel::kTypeIconRole).toString(),
                 QStringLiteral("call_type_phone_out.png"));
        // The number stays in the field after the first dial, so the mobile button dials the same
        // 62345678 and its row goes on top.
        Click("ButtonMainCallMobile");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 2);
        QCOMPARE(Data(0, RecordListModel::kTypeIconRole).toString(),
                 QStringLiteral("call_type_mobile_out.png"));
        QCOMPARE(Data(0, RecordListModel::kPhoneRole).toString(), QStringLiteral("62345678"));
    }

    void aNoteShowsOnItsCall() {
        AddCall(u"62345678", kCallFixedIn, u"2024/03/07 10:00:00");
        CTvkDataNote note;
        // LatestOfAccount gives the id of the call just added, which ties the note to it. Reload
        // is needed because the database changed behind the page.
        note.logid = h_->Hub().Db().CallLog().LatestOfAccount().id;
        note.phone = u"62345678";
        note.content = u"回电";
        QVERIFY(h_->Hub().Db().Notes().Add(note));
        Page()->Reload();
        QVERIFY(Settled());
        QCOMPARE(Data(0, RecordListModel::kNoteImageRole).toString(), QStringLiteral("button_notepad.png"));
    }

    void playsTheRecordingOfACall() {
        // A configured box of kind 2 and status 0 records two calls; the newer, from 62345679,
        // becomes row 0.
        auto box = ConfiguredBox(0, 2);
        RecordedCall(box, "62345678");
        RecordedCall(box, "62345679");
        QCOMPARE(Model()->rowCount(), 2);
        const int newest = Data(0, RecordListModel::kRecordIdRole).toInt();
        QVERIFY(!h_->Hub().Db().CallLog().ById(newest).recordid.empty());

        // Row 1 plays while row 0 stays at rest; the wait then covers the short recording playing
        // to its end.
        ClickEntry(1, RecordDelegate::kPlay);
        QCOMPARE(PlayImage(1), QStringLiteral("button_rec_stop.png"));
        QCOMPARE(PlayImage(0), QStringLiteral("button_rec_start.png"));
        // Playback reaches its end: the button shows "play" again.
        QVERIFY(h_->WaitFor([&] { return PlayImage(1) == QStringLiteral("button_rec_start.png"); }));

        // One at a time: starting another returns the first to "play".
        ClickEntry(1, RecordDelegate::kPlay);
        ClickEntry(0, RecordDelegate::kPlay);
        QCOMPARE(PlayImage(0), QStringLiteral("button_rec_stop.png"));
        QCOMPARE(PlayImage(1), QStringLiteral("button_rec_start.png"));
        // PlayingLogId must name the id of the call that row 0 holds.
        QCOMPARE(h_->Hub().PlayingLogId(), newest);
        // A click on "stop" stops it.
        ClickEntry(0, RecordDelegate::kPlay);
        QCOMPARE(PlayImage(0), QStringLiteral("button_rec_start.png"));
    }

    // A recording whose file has gone says so, and its button stays on "play".
    void aMissingRecordingSaysWhyAndLeavesTheButtonOnPlay() {
        // The record id "gone" names a file that does not exist. The notice ends with that id and
        // ".mp3", the file the player looked for.
        AddCall(u"62345678", kCallFixedIn, u"2024/03/07 10:00:00", u"gone");
        Page()->Reload();
        QVERIFY(Settled());
        QVERIFY(Data(0, RecordListModel::kHasRecordingRole).toBool());
        ClickEntry(0, RecordDelegate::kPlay);
        QVERIFY(h_->NoticeText().startsWith(QStringLiteral("录音文件不存在：")));
        QVERIFY(h_->NoticeText().endsWith(QStringLiteral("gone.mp3")));
        QCOMPARE(PlayImage(0), QStringLiteral("button_rec_start.png"));
    }

    // A missed or unrecorded call has no active play button: a click says the call has no
    // recording and plays nothing.
    void aCallWithoutARecordingHasNoActivePlayButton() {
        // A missed call with no record id: HasRecording is false, and the hub is not playing after
        // the click.
        AddCall(u"62345678", kCallFixedMissed, u"2024/03/07 10:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        QVERIFY(!Data(0, RecordListModel::kHasRecordingRole).toBool());
        ClickEntry(0, RecordDelegate::kPlay);
        QCOMPARE(h_->NoticeText(), QStringLiteral("该通话没有录音。"));
        QCOMPARE(PlayImage(0), QStringLiteral("button_rec_start.png"));
        QVERIFY(!h_->Hub().IsPlaying());
    }

    void tickAllThenDeleteEmptiesTheLog() {
        // ToU16(i) gives 62345670, 62345671 and 62345672. CheckAll is clicked three times: on
        // ticks all 3, off clears them, and on again comes before the delete.
        for (int i = 0; i < 3; ++i)
            AddCall(u"6234567" + ToU16(i), kCallFixedIn, u"2024/03/07 10:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        auto* all = h_->Child<QCheckBox>("CheckAll");
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(Model()->CheckedIds().size(), size_t(3));
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(Model()->CheckedIds().empty());
        QTest::mouseClick(all, Qt::LeftButton);
        Click("ButtonDelete");
        QVERIFY(Settled());
        QCOMPARE(h_->Scalar("select count(*) from table_log"), std::string("0"));
        QCOMPARE(Model()->rowCount(), 1);
        QVERIFY(Model()->IsEmptyEntry(0));
        // After the delete CheckAll is unticked as well, so a new tick starts from nothing.
        QVERIFY(!all->isChecked());
    }

    void deleteRemovesOnlyTheTickedEntries() {
        for (int i = 0; i < 3; ++i)
            AddCall(u"6234567" + ToU16(i), kCallFixedIn, u"2024/03/07 10:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        // Row 1 is the middle call, so the rows left in the database are expected to be 62345670
        // and 62345672.
        ClickEntry(1, RecordDelegate::kCheck);
        QVERIFY(Model()->Checked(1));
        Click("ButtonDelete");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 2);
        QCOMPARE(h_->Scalar("select group_concat(phone) from table_log"), std::string("62345670,62345672"));
    }

    void dayFilter() {
        const QDate today = QDate::currentDate();
        QCOMPARE(h_->Child<QLineEdit>("EditYear")->text(), QString::number(today.year()));
        QCOMPARE(h_->Child<QLineEdit>("EditMonth")->text(), QString::number(today.month()));
        QCOMPARE(h_->Child<QLineEdit>("EditDay")->text(), QString::number(today.day()));

        // Places calls a second before, at and after the edges of 2024/03/07. Day 3/7 lists the
        // calls at 00:00:00 and 18:30:00, newest first (3, then 2), and leaves out 23:59:59 of the
        // day before and 00:00:01 of the day after. Day 3/9 has no call, so only the empty entry
        // remains and phones stays empty.
        AddCall(u"1", kCallFixedIn, u"2024/03/06 23:59:59");
        AddCall(u"2", kCallFixedIn, u"2024/03/07 00:00:00");
        AddCall(u"3", kCallFixedIn, u"2024/03/07 18:30:00");
        AddCall(u"4", kCallFixedIn, u"2024/03/08 00:00:01");
        AddCall(u"5", kCallFixedIn, u"2024/12/31 23:59:59");
        const struct {
            const char *month, *day;
            QStringList phones;
        } cases[] = {{"3", "7", {"3", "2"}}, {"12", "31", {"5"}}, {"3", "9", {}}};
        for (const auto& c : cases) {
            // The first pair sets the element type for the whole braced list: a pair of two const
            // char*.
            for (auto [field, text] :
                 {std::pair{"EditYear", "2024"}, {"EditMonth", c.month}, {"EditDay", c.day}}) {
                h_->Child<QLineEdit>(field)->setText(QString::fromLatin1(text));
            }
            Click("BtnSerch");
            QVERIFY(Settled());
            QStringList phones;
            for (int row = 0; row < Model()->rowCount(); ++row) {
                // The empty entry is skipped so that a day with no call compares as an empty list.
                if (!Model()->IsEmptyEntry(row))
                    phones << Data(row, RecordListModel::kPhoneRole).toString();
            }
            QCOMPARE(phones, c.phones);
        }
        Click("BtnAll");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 5);

        // An empty month field is refused with the date notice.
        h_->Child<QLineEdit>("EditMonth")->clear();
        Click("BtnSerch");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请输入正确的日期"));
    }

    // A call that arrives while a day is filtered reloads the list, and the list still shows
    // that day (the day the date fields show) until "全部".
    void dayFilterStaysAcrossAReload() {
        // The filtered day, 2024/03/07, holds one of the two added calls.
        auto box = ConfiguredBox(0);
        AddCall(u"62345671", kCallFixedIn, u"2024/03/07 09:00:00");
        AddCall(u"62345672", kCallFixedIn, u"2024/03/08 09:00:00");
        for (auto [field, text] : {std::pair{"EditYear", "2024"}, {"EditMonth", "3"}, {"EditDay", "7"}})
            h_->Child<QLineEdit>(field)->setText(QString::fromLatin1(text));
        Click("BtnSerch");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 1);

        h_->Receive(box, FixedCallerFrame("013912345678"));  // today's call: logged and reloaded
        QVERIFY(Settled());
        QCOMPARE(h_->Scalar("select count(*) from table_log"), std::string("3"));
        // The database now has 3 calls, yet the reload still filters to day 7, so the list keeps
        // only 62345671.
        QCOMPARE(Model()->rowCount(), 1);
        QCOMPARE(Data(0, RecordListModel::kPhoneRole).toString(), QStringLiteral("62345671"));
        QCOMPARE(h_->Child<QLineEdit>("EditDay")->text(), QStringLiteral("7"));
        h_->Receive(box, ShortFrame(0x14));

        // Back on the whole log there are 3 calls, and a call arriving now makes 4.
        Click("BtnAll");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 3);
        h_->Receive(box, FixedCallerFrame("013912345679"));
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 4);
    }

    // A day the calendar has not is refused with a message and the list stays as it was.
    void impossibleDatesAreRefused_data() {
        // taken marks the dates the calendar has. 2024 is a leap year, so 2/29 is accepted there
        // but refused in 2023, as are month 13 or 0, day 0, 2/30 and 4/31.
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("taken");
        QTest::newRow("13月45日") << "2024"
                                  << "13"
                                  << "45" << false;
        QTest::newRow("month 0") << "2024"
                                 << "0"
                                 << "1" << false;
        QTest::newRow("day 0") << "2024"
                               << "3"
                               << "0" << false;
        QTest::newRow("2月30日") << "2024"
                                 << "2"
                                 << "30" << false;
        QTest::newRow("4月31日") << "2024"
                                 << "4"
                                 << "31" << false;
        QTest::newRow("2月29日 of 2023") << "2023"
                                         << "2"
                                         << "29" << false;
        QTest::newRow("2月29日 of 2024") << "2024"
                                         << "2"
                                         << "29" << true;
        QTest::newRow("12月31日") << "2024"
                                  << "12"
                                  << "31" << true;
    }
    void impossibleDatesAreRefused() {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(bool, taken);
        // Adds a call on 2024/02/29 and one on 2024/12/31. An accepted date lists one of them; a
        // refused one leaves both listed with Filtered false. The notice is empty only when the
        // date is accepted.
        AddCall(u"62345671", kCallFixedIn, u"2024/02/29 09:00:00");
        AddCall(u"62345672", kCallFixedIn, u"2024/12/31 09:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        h_->Child<QLineEdit>("EditYear")->setText(year);
        h_->Child<QLineEdit>("EditMonth")->setText(month);
        h_->Child<QLineEdit>("EditDay")->setText(day);
        Click("BtnSerch");
        QVERIFY(Settled());
        QCOMPARE(h_->NoticeText(), taken ? QString() : QStringLiteral("请输入正确的日期"));
        QCOMPARE(Page()->Filtered(), taken);
        QCOMPARE(Model()->rowCount(), taken ? 1 : 2);
    }

    void enterInADateFieldSearches() {
        AddCall(u"62345671", kCallFixedIn, u"2024/03/07 09:00:00");
        AddCall(u"62345672", kCallFixedIn, u"2024/03/08 09:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 2);
        // The field name is compared as std::string, since comparing two const char* would compare
        // addresses.
        for (const char* field : {"EditYear", "EditMonth", "EditDay"}) {
            auto* edit = h_->Child<QLineEdit>(field);
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(field == std::string("EditYear")    ? "2024"
                                                       : field == std::string("EditMonth") ? "3"
                                                                                           : "8"));
        }
        // Return in the day field searches 2024/3/8, leaving only 62345672.
        QTest::keyClick(h_->Child<QLineEdit>("EditDay"), Qt::Key_Return);
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 1);
        QCOMPARE(Data(0, RecordListModel::kPhoneRole).toString(), QStringLiteral("62345672"));
        h_->Child<QLineEdit>("EditDay")->setText(QStringLiteral("7"));
        // Keypad Enter in the year field also searches, now for day 7.
        QTest::keyClick(h_->Child<QLineEdit>("EditYear"), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(Settled());
        QCOMPARE(Data(0, RecordListModel::kPhoneRole).toString(), QStringLiteral("62345671"));
    }

    // Each picture button of an entry says what it does when the mouse rests on it.
    void entryButtonsHaveTooltips() {
        AddCall(u"62345678", kCallFixedIn, u"2024/03/07 10:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        QListView* list = Page()->List();
        const QRect item = list->visualRect(Model()->index(0));
        const std::pair<RecordDelegate::Button, QString> tips[] = {
            {RecordDelegate::kNote, QStringLiteral("笔记")},
            {RecordDelegate::kPlay, QStringLiteral("播放录音")},
            {RecordDelegate::kCallTel, QStringLiteral("固话拨打")},
            {RecordDelegate::kCallMobile, QStringLiteral("手机拨打")},
            {RecordDelegate::kSms, QStringLiteral("发短信")},
            {RecordDelegate::kAddContact, QStringLiteral("添加联系人")}};
        for (const auto& [button, tip] : tips) {
            const QPoint at = RecordDelegate::ButtonRect(item, button).center();
            // The ToolTip help event carries the point in viewport and global coordinates, as a
            // resting mouse would; QTRY_COMPARE waits while the tooltip appears.
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &help);
            QTRY_COMPARE(QToolTip::text(), tip);
        }
    }

    void numberFieldAndDialPad() {
        auto* number = h_->Child<QLineEdit>("EditPhoneNumber");
        // Only digits are kept, so "12ab-34" becomes "1234". The next 19 digits would make 23, and
        // the field stops at 20.
        QTest::keyClicks(number, QStringLiteral("12ab-34"));
        QCOMPARE(number->text(), QStringLiteral("1234"));
        QTest::keyClicks(number, QStringLiteral("5678901234567890123"));
        QCOMPARE(number->text().size(), 20);
        number->clear();

        CSoftKeyboard* pad = Page()->Keyboard();
        QVERIFY(pad->isHidden());
        Click("btnKeyboard");
        QVERIFY(pad->isVisible());
        QCOMPARE(pad->windowTitle(), QStringLiteral("键盘"));
        // The pad opens at (414, 310) as a child of the main window.
        QCOMPARE(pad->pos(), QPoint(414, 310));
        QCOMPARE(pad->parentWidget(), &h_->Window());
        for (const char* key : {"btnKey1", "btnKey3", "btnKey8"}) {
            QTest::mouseClick(pad->findChild<QAbstractButton*>(key), Qt::LeftButton);
        }
        // Keys 1, 3 and 8 type into the number field, and the delete key takes off the last digit.
        QCOMPARE(number->text(), QStringLiteral("138"));
        QTest::mouseClick(pad->findChild<QAbstractButton*>("btnKeyDel"), Qt::LeftButton);
        QCOMPARE(number->text(), QStringLiteral("13"));
        Click("btnKeyboard");
        QVERIFY(pad->isHidden());
    }

    void entryButtons() {
        auto box = ConfiguredBox(4);
        AddCall(u"62345678", kCallFixedIn, u"2024/03/07 10:00:00");
        Page()->Reload();
        QVERIFY(Settled());
        ClickEntry(0, RecordDelegate::kCallTel);
        // The fixed-line button sends a frame that carries the number's eight digits as ASCII.
        QCOMPARE(h_->WaitFrames(box, 1).back(),
                 (Bytes{0xA5, 0xFF, 0x0D, 0x30, '6', '2', '3', '4', '5', '6', '7', '8', 0x55}));
        QVERIFY(Settled());
        // The mobile button's frame is the second one the box got, so the last of two frames is
        // compared.
        ClickEntry(1, RecordDelegate::kCallMobile);  // the new outgoing call is on top now
        QCOMPARE(h_->WaitFrames(box, 2).back(),
                 (Bytes{0xA5, 0xF1, 0x0C, '6', '2', '3', '4', '5', '6', '7', '8', 0x55}));

        QVERIFY(Settled());
        // SMS: the conversation with the entry's number.
        ClickEntry(0, RecordDelegate::kSms);
        QWidget* conversation = UiHarness::TopWindow(QStringLiteral("CNewSmsDlg"));
        QVERIFY(conversation);
        QCOMPARE(conversation->findChild<QLabel*>("userPhone")->text(), QStringLiteral("62345678"));
        conversation->close();

        // Note: a call without one offers a new note tied to the call.
        ClickEntry(0, RecordDelegate::kNote);
        QWidget* note = UiHarness::TopWindow(QStringLiteral("CNotepadEdit"));
        QVERIFY(note);
        QCOMPARE(note->windowTitle(), QStringLiteral("新建笔记"));
        QCOMPARE(note->findChild<QLineEdit*>("EditPhone")->text(), QStringLiteral("62345678"));
    }

    // Entries of an earlier load never reach the list once a newer load began.
    void aNewerLoadDropsTheRestOfAnEarlierOne() {
        // 5000 rows are more than one batch, so the first Fill is still loading after its first
        // kBatch rows. Rows of that Fill must never show once the second Fill begins.
        std::vector<CTvkDataCallLog> early(5000), late(3);
        for (size_t i = 0; i < early.size(); ++i)
            early[i].phone = u"early";
        for (size_t i = 0; i < late.size(); ++i)
            late[i].phone = u"late";
        QStringList inserted;
        connect(Model(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        inserted << Data(row, RecordListModel::kPhoneRole).toString();
                });
        Page()->Fill(early);
        QVERIFY(Page()->Loading());
        QCOMPARE(Model()->rowCount(), int(CPageRecords::kBatch));  // the first batch only, so far
        inserted.clear();
        Page()->Fill(late);
        QVERIFY(Settled());
        // The wait gives any batch of the first Fill already in the event queue a chance to
        // arrive; none may add a row.
        QTest::qWait(50);  // the earlier load's next batch was already queued
        QCOMPARE(Model()->rowCount(), 3);
        QCOMPARE(inserted, (QStringList{"late", "late", "late"}));
    }

    // A long log shows its newest calls at once, then goes on with the rest of the same load (one
    // reset, rows inserted from where the first ones end) until every call is listed.
    void aLongLogShowsItsNewestCallsFirstThenAll() {
        // Loads 3000 calls, half on 2024/03/07 and half on 2024/03/08. The load resets once and
        // inserts rows 0 to kHead - 1 first, then ranges that each start one past the last, ending
        // at 2999. Newest first puts call 3000 (13800003000) on top and call 1 (13800000001) at
        // the bottom.
        constexpr int kHead = CallLogReader::kHeadRows;
        StartWithCalls(3000);
        ListEvents events;
        Record(events);
        Page()->Reload();
        QVERIFY(Page()->Loading());
        QVERIFY(Settled());
        QCOMPARE(events.resets, 1);
        QVERIFY(!events.inserted.empty());
        QCOMPARE(events.inserted.front(), std::make_pair(0, kHead - 1));
        for (size_t i = 1; i < events.inserted.size(); ++i)
            QCOMPARE(events.inserted[i].first, events.inserted[i - 1].second + 1);
        QCOMPARE(events.inserted.back().second, 2999);
        QCOMPARE(Model()->rowCount(), 3000);
        QCOMPARE(Data(0, RecordListModel::kPhoneRole).toString(), QStringLiteral("13800003000"));
        QCOMPARE(Data(2999, RecordListModel::kPhoneRole).toString(), QStringLiteral("13800000001"));
    }

    // An entry ticked while the rest of the log is read keeps its tick, and "删除" takes it.
    void aTickOnTheFirstEntriesSurvivesTheRestOfTheRead() {
        StartWithCalls(3000);
        bool ticked = false;
        // Row 1 is ticked on the first insertion while the load is still going. That row is the
        // second-newest call, 2999, whose phone 13800002999 is the one the final query expects
        // gone.
        connect(Model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (!ticked && Page()->Loading()) {
                ticked = true;
                Model()->SetChecked(1, true);
            }
        });
        Page()->Reload();
        QVERIFY(Settled());
        QVERIFY(ticked);
        QVERIFY(Model()->Checked(1));
        QCOMPARE(Model()->CheckedIds().size(), size_t(1));
        Click("ButtonDelete");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 2999);
        QCOMPARE(h_->Scalar("select count(*) from table_log where phone='13800002999'"), std::string("0"));
    }

    // The day filter asked while the whole log is still being read: only the day's calls ever
    // reach the list, never the older read's.
    void aReloadSupersedesAnOlderOne() {
        StartWithCalls(3000);
        ListEvents events;
        Record(events);
        // The day is asked for before the whole-log read ends. One reset is seen in all, then 1500
        // rows, calls 1501 to 3000, every one on 2024/03/08.
        Page()->Reload();
        for (auto [field, text] : {std::pair{"EditYear", "2024"}, {"EditMonth", "3"}, {"EditDay", "8"}})
            h_->Child<QLineEdit>(field)->setText(QString::fromLatin1(text));
        Click("BtnSerch");
        QVERIFY(Settled());
        QTest::qWait(50);  // anything of the older read would have arrived by now
        QCOMPARE(events.resets, 1);
        QCOMPARE(Model()->rowCount(), 1500);
        for (int row = 0; row < Model()->rowCount(); ++row) {
            QVERIFY(
                Data(row, RecordListModel::kTimeRole).toString().startsWith(QStringLiteral("2024/03/08")));
        }
        // "全部" while the day is shown reads the whole log again.
        Click("BtnAll");
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 3000);
    }

    // Quitting while a long log is being read: the program ends without waiting for the read,
    // and nothing of it reaches a page that is gone.
    void quittingDuringARead() {
        // 20000 calls keep the read going when the harness is destroyed. The new harness is
        // started without seeding and shows only the empty entry.
        StartWithCalls(20000);
        Page()->Reload();
        QVERIFY(Page()->Loading());
        h_.reset();
        QTest::qWait(300);  // a result handed over after the end would run now
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        QVERIFY(Settled());
        QVERIFY(Model()->IsEmptyEntry(0));
    }

    void tenThousandEntriesAllArrive() {
        std::vector<CTvkDataCallLog> rows(10000);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Ids run from 1 to 10000 and phones are 13800000000 + i, so row 9999 holds
            // 13800009999 when Fill keeps the given order.
            rows[i].id = static_cast<int>(i + 1);
            rows[i].phone = ToU16(static_cast<int64_t>(13800000000 + i));
            rows[i].type = kCallFixedIn;
        }
        int loadedGeneration = -1;
        // loaded carries the generation that finished. It must match the model's current one,
        // meaning the Fill was not superseded.
        connect(Page(), &CPageRecords::loaded, this, [&](int g) { loadedGeneration = g; });
        Page()->Fill(rows);
        QVERIFY(Settled());
        QCOMPARE(loadedGeneration, Model()->Generation());
        QCOMPARE(Model()->rowCount(), 10000);
        QCOMPARE(Data(9999, RecordListModel::kPhoneRole).toString(), QStringLiteral("13800009999"));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::CallLogTest)
#include "tst_call_log.moc"
