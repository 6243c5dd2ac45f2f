// The report page: reached by its tab and Ctrl+6, the figures, bars, hours and top numbers of the
// calls in the log, the line and range choices, a report that arrives after the page asked for
// it (made off the UI thread), the exports of the report and of the call log's filter, and the
// smallest window.
#include <QAbstractButton>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <ctime>
#include <tuple>

#include "app/hub_hosts.h"
#include "app/report_host.h"
#include "common/text.h"
#include "common/time_text.h"
#include "ui/page_records.h"
#include "ui/page_report.h"
#include "ui/report_heat_map.h"
#include "ui_harness.h"

namespace tvk::test {

// Tests the report page of the main window through a fresh UiHarness for each test. AddCall writes
// calls straight into the call log database, formatting the time and optionally setting a reached
// flag and talk seconds on the new row. The page is then opened with Ctrl+6. ShowsCalls waits
// until the shown report counts the expected calls, because reports are built off the UI thread
// and arrive later. Checks read the page's figure texts, the stacked day chart, the heat map and
// the two top-number tables. The export checks connect to the page's or the call log's done
// signal, wait for it, then read the written file.
class ReportPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    CPageReport* Page() { return h_->Window().ReportPage(); }
    // The outcome is set on the row just inserted, which is found through the user database's last
    // insert id.
    void AddCall(const std::u16string& phone, int type, std::time_t when,
                 std::optional<std::pair<bool, int>> outcome) {
        CTvkDataCallLog row;
        row.phone = phone;
        row.type = type;
        row.logtime = FormatLogTime(when);
        QVERIFY(h_->Hub().Db().CallLog().Add(row));
        if (outcome)
            QVERIFY(h_->Hub().Db().CallLog().SetOutcome(
                static_cast<int>(h_->Hub().Db().UserDb().LastInsertId()), outcome->first, outcome->second));
    }
    bool ShowsCalls(int calls) {
        // Shown() stays null until the first report arrives, so it is checked before Calls().
        return h_->WaitFor([&] { return Page()->Shown() && Page()->Shown()->Calls() == calls; });
    }
    // Ctrl+6 is sent to the main window. It is the shortcut the report tab's tooltip names.
    void OpenPage() { QTest::keyClick(&h_->Window(), Qt::Key_6, Qt::ControlModifier); }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

    void ctrl6AndTheTabShowThePage() {
        auto* pages = h_->Child<QStackedWidget>("switch");
        QVERIFY(pages);
        // The report page must not be current at start, so that the switch below is proved by the
        // shortcut.
        QVERIFY(pages->currentIndex() != TvkDialer::kReportPage);
        OpenPage();
        QCOMPARE(pages->currentIndex(), TvkDialer::kReportPage);
        QVERIFY(Page()->isVisible());
        auto* tab = h_->Child<QAbstractButton>("ButtonReport");
        QVERIFY(tab->isChecked());
        QVERIFY(tab->toolTip().contains(QStringLiteral("Ctrl+6")));
        // Ctrl+1 still reaches the call log, and the tab brings the report back.
        QTest::keyClick(&h_->Window(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(pages->currentIndex(), 0);
        QTest::mouseClick(tab, Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), TvkDialer::kReportPage);
    }

    void showsTheCallsOfTheLogCountedOnce() {
        const std::time_t now = std::time(nullptr);
        // Four rows make three calls. For 62345678, the incoming ring and the missed row that
        // follows it count as one missed call.
        AddCall(u"13800138000", kCallFixedIn, now - 60, std::pair{true, 30});
        // Rang unanswered, then reported by the box's queue: one missed call.
        AddCall(u"62345678", kCallFixedIn, now - 50, std::pair{false, 0});
        AddCall(u"62345678", kCallFixedMissed, now - 40, std::pair{false, 0});
        AddCall(u"13900139000", kCallPhoneOut, now - 30, std::pair{true, 12});
        OpenPage();
        QVERIFY(ShowsCalls(3));
        // Of two incoming calls, one was answered, so the answer rate is 1/2 = 50.0%. Talk time
        // adds 30 + 12 seconds to give 00:00:42. Reached counts the single outgoing call that got
        // through.
        QCOMPARE(Page()->FigureText("calls_in"), QStringLiteral("2"));
        QCOMPARE(Page()->FigureText("missed"), QStringLiteral("1"));
        QCOMPARE(Page()->FigureText("reached"), QStringLiteral("1"));
        QCOMPARE(Page()->FigureText("answer_rate"), QStringLiteral("50.0%"));
        QCOMPARE(Page()->FigureText("talk"), QStringLiteral("00:00:42"));
        // The bars of today: the last day of "this month".
        auto series = Page()->DayChart()->series();
        QCOMPARE(series.size(), 1);
        auto* bars = qobject_cast<QStackedBarSeries*>(series[0]);
        QVERIFY(bars);
        QCOMPARE(bars->count(), 4);
        // Today is the last entry of the report's days because the default range ends today.
        const int today = static_cast<int>(Page()->Shown()->days.size()) - 1;
        QCOMPARE(bars->barSets()[0]->at(today), 1.0);  // incoming answered
        QCOMPARE(bars->barSets()[1]->at(today), 1.0);  // incoming missed
        QCOMPARE(bars->barSets()[2]->at(today), 1.0);  // outgoing reached
        QCOMPARE(bars->barSets()[3]->at(today), 0.0);
        int incoming = 0;
        // The heat map counts only incoming calls. Summed over all its cells it gives 2, not 3.
        for (const auto& day : Page()->HeatMap()->Shown())
            for (int n : day)
                incoming += n;
        QCOMPARE(incoming, 2);
        // Three distinct numbers appear in the count table. In the talk table, 13800138000 with 30
        // s leads 13900139000 with 12 s.
        QCOMPARE(Page()->TopByCount()->rowCount(), 3);
        QCOMPARE(Page()->TopByTalk()->item(0, 0)->text(), QStringLiteral("13800138000"));

        // The line: the mobile line's calls only. The report arrives after the page asked.
        Page()->LineBox()->setCurrentIndex(2);
        // Right after the change, the page still shows the old all-lines report. The mobile-line
        // report arrives later, which WaitFor waits for.
        QCOMPARE(Page()->Shown()->query.line, reports::Line::kAll);
        QVERIFY(h_->WaitFor([&] { return Page()->Shown()->query.line == reports::Line::kMobile; }));
        // Only the outgoing call to 13900139000 is on the mobile line.
        QCOMPARE(Page()->Shown()->Calls(), 1);
        QCOMPARE(Page()->FigureText("calls_out"), QStringLiteral("1"));
    }

    void rangesFollowTheCalendarAndADayPickedIsCustom() {
        OpenPage();
        const reports::Day today = h_->Hub().Hosts().Report().Today();
        // A range choice sets the query at once from the host's Today, without waiting for a
        // report.
        Page()->RangeBox()->setCurrentIndex(CPageReport::kToday);
        QCOMPARE(Page()->Query().from, today);
        QCOMPARE(Page()->Query().to, today);
        Page()->RangeBox()->setCurrentIndex(CPageReport::kLast30Days);
        // Both ends are inclusive, so 30 days span 29 day numbers from first to last.
        QCOMPARE(reports::DayNumber(Page()->Query().to) - reports::DayNumber(Page()->Query().from), 29L);
        // Picking a start date by hand switches the range box to custom.
        Page()->FromEdit()->setDate(QDate(2024, 2, 1));
        QCOMPARE(Page()->RangeBox()->currentIndex(), static_cast<int>(CPageReport::kCustom));
        QCOMPARE(Page()->Query().from, (reports::Day{2024, 2, 1}));
        QVERIFY(h_->WaitFor([&] {
            return Page()->Shown() && Page()->Shown()->query.from == reports::Day{2024, 2, 1};
        }));
    }

    void exportsWriteTheWorkbookAndTheCsv() {
        AddCall(u"13800138000", kCallFixedIn, std::time(nullptr), std::pair{true, 5});
        OpenPage();
        QVERIFY(ShowsCalls(1));
        // The .xlsx and .csv exports must succeed. The .txt export must be refused with a message
        // that names the accepted kinds.
        for (const QString& name :
             {QStringLiteral("r.xlsx"), QStringLiteral("r.csv"), QStringLiteral("r.txt")}) {
            const QString path = QString::fromStdString(h_->Documents()) + "/" + name;
            // An empty message means success, so the sentinel must be a text that no real
            // exportDone message equals.
            QString error = QStringLiteral("(none yet)");
            auto c = connect(Page(), &CPageReport::exportDone, this, [&](const QString& e) { error = e; });
            Page()->ExportTo(path);
            QVERIFY(h_->WaitFor([&] { return error != QStringLiteral("(none yet)"); }));
            // Disconnecting on each pass stops the lambda, which captures this pass's locals by
            // reference, from running after they are gone.
            disconnect(c);
            if (name.endsWith(QStringLiteral(".txt"))) {
                QVERIFY2(error.contains(QStringLiteral(".csv or .xlsx")), qPrintable(error));
                QVERIFY(Page()->Status()->text().startsWith(QStringLiteral("导出失败")));
                continue;
            }
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(3);
            // The first three bytes tell the formats apart. An xlsx workbook is a zip archive, and
            // the CSV starts with a UTF-8 byte-order mark.
            QCOMPARE(head, name.endsWith(QStringLiteral(".xlsx")) ? QByteArray("PK\x03", 3)
                                                                  : QByteArray("\xEF\xBB\xBF"));
        }
    }

    void theCallLogExportsTheCallsOfItsFilter() {
        // Two calls on 2024-03-05 (one of them rang and was reported again by the queue) and
        // one the day after.
        for (const auto& [time, type, phone] :
             {std::tuple{u"2024/03/05 09:00:00", kCallFixedIn, u"62345678"},
              std::tuple{u"2024/03/05 09:00:30", kCallFixedMissed, u"62345678"},
              std::tuple{u"2024/03/05 10:00:00", kCallFixedOut, u"=1+2"},
              std::tuple{u"2024/03/06 10:00:00", kCallFixedOut, u"800"}}) {
            // Each row gets an unreached outcome with no talk time.
            CTvkDataCallLog row;
            row.logtime = time;
            row.type = type;
            row.phone = phone;
            QVERIFY(h_->Hub().Db().CallLog().Add(row));
            QVERIFY(h_->Hub().Db().CallLog().SetOutcome(
                static_cast<int>(h_->Hub().Db().UserDb().LastInsertId()), false, 0));
        }
        CPageRecords* log = h_->Window().Records();
        auto exportTo = [&](const QString& name) {
            const QString path = QString::fromStdString(h_->Documents()) + "/" + name;
            QString error = QStringLiteral("(none yet)");
            auto c = connect(log, &CPageRecords::exported, this, [&](const QString& e) { error = e; });
            log->ExportTo(path);
            const bool ended = h_->WaitFor([&] { return error != QStringLiteral("(none yet)"); });
            disconnect(c);
            QFile f(path);
            // On failure the lambda returns "failed: " plus the error, so a failed export shows up
            // in the comparisons below.
            return ended && error.isEmpty() && f.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(f.readAll())
                       : QStringLiteral("failed: ") + error;
        };
        const QString all = exportTo(QStringLiteral("all.csv"));
        // The ring at 09:00:00 and the missed row at 09:00:30 for 62345678 count as one call,
        // leaving three.
        QCOMPARE(all.count(QStringLiteral("\r\n")), 4);    // the titles and three calls
        // A phone number that starts with = gets a leading quote, so a spreadsheet reads it as
        // text rather than a formula.
        QVERIFY(all.contains(QStringLiteral(",'=1+2,")));  // written as text
        QVERIFY(h_->NoticeText().contains(QStringLiteral("通话记录已导出")));
        // Filtering to 2024-03-06 and pressing search leaves only the call to 800. That export
        // therefore has the title row plus one call.
        h_->Child<QLineEdit>("EditYear")->setText(QStringLiteral("2024"));
        h_->Child<QLineEdit>("EditMonth")->setText(QStringLiteral("3"));
        h_->Child<QLineEdit>("EditDay")->setText(QStringLiteral("6"));
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnSerch"), Qt::LeftButton);
        QVERIFY(log->Filtered());
        const QString day = exportTo(QStringLiteral("day.csv"));
        QCOMPARE(day.count(QStringLiteral("\r\n")), 2);
        // The export writes the date with dashes, although the rows were stored with slashes.
        QVERIFY(day.contains(QStringLiteral("2024-03-06 10:00:00,呼出,未接通,800")));
    }

    void theSmallestWindowKeepsEveryTab() {
        // Waiting until the window reports the minimum size makes sure the checks below run
        // against the smallest layout.
        h_->Window().resize(TvkDialer::kMinimumSize);
        OpenPage();
        QVERIFY(h_->WaitFor([&] { return h_->Window().size() == TvkDialer::kMinimumSize; }));
        QWidget* left = h_->Child<QWidget>("leftBar");
        for (const char* tab : {"ButtonRecord", "ButtonNote", "ButtonReport"}) {
            auto* button = h_->Child<QAbstractButton>(tab);
            // Each tab button must end above the bottom of the left bar and stay at least 56
            // pixels high.
            QVERIFY2(button->geometry().bottom() < left->height(), tab);
            QVERIFY2(button->height() >= 56, tab);
        }
        QVERIFY(Page()->width() <= h_->Window().width());
        QVERIFY(Page()->RangeBox()->isVisible());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::ReportPageTest)
#include "tst_report.moc"
