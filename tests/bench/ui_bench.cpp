// Speed of the desktop program, under Xvfb or the offscreen platform (tests/bench/ui_bench.sh
// runs it): figures to read, never pass/fail.
//
//   bench_ui startup [CALLS]  main() to the main window's first paint, as the program starts
//                             (system box discovery, template database copy, skins, tray); with
//                             CALLS rows in the log, also until the call-log page shows its first
//                             entries and until it has them all, and the longest UI-thread stall
//                             from the first paint until then.
//   bench_ui fill [CALLS]     the call-log page reloading CALLS rows (default 10000): the whole
//                             reload, the new load's first entries in the list, the read the
//                             reload does (timed alone, on the UI thread), and the longest time
//                             the UI thread did not answer a 1 ms heartbeat timer meanwhile.
//   bench_ui sms [ROWS]       the SMS page and the notes page with ROWS messages and ROWS notes
//   bench_ui notes [ROWS]     (default 100000): from the tab click (or a reload) to the first
//                             screen of entries drawn, to every row in the list, and the longest
//                             UI-thread stall meanwhile.
//   bench_ui arm [NOTES]      arming the reminders of NOTES future notes (default 10000) on the
//                             desktop program's loop, as the program does at start.
//   bench_ui calllist FILE    the temporary contacts page loading the workbook FILE (name A,
//                             number B, remark C) with its import report: load to the first
//                             screen (the first entries shown, the report made) and to the last
//                             entry shown, and the longest UI-thread stall meanwhile (the
//                             workbook is read and checked on a worker thread).
//   bench_ui callmark FILE    the same page marking the middle entry of FILE called, as a dial
//                             does: from the mark to the entry showing it, and the longest UI-thread
//                             stall meanwhile (the workbook is written on a worker thread).
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/application.h"
#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "ui/desktop_app.h"
#include "ui/entry_list.h"
#include "ui/page_contacts_temporary.h"
#include "ui/page_messages.h"
#include "ui/page_notes.h"
#include "ui/page_records.h"
#include "ui/qt_message_loop.h"
#include "ui/qt_shell.h"
#include "ui/record_model.h"
#include "ui/temp_contact_model.h"
#include "ui_bench_support.h"
#include "ui_harness.h"

namespace tvk::bench {
namespace {

const Clock::time_point g_start = Clock::now();  // as close to the process start as static init gets

// One statement that writes `calls` rows into the call log, all five call types, a minute apart.
std::string FillLogSql(int calls) {
    return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
           std::to_string(calls) +
           ") insert into table_log(user, name, phone, logtime, type, guisudi) select '', "
           "case when i % 3 = 0 then '客户' || i else '' end, '138' || printf('%08d', i), "
           "printf('2024/%02d/%02d %02d:%02d:00', 1 + i / 40000 % 12, 1 + i / 1440 % 28, i / 60 % 24, i % "
           "60), "
           "1 + i % 5, '移动|北京' from n";
}

class FirstPaint : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

int Startup(int argc, char** argv, int calls) {
    const std::string root = test::UiTestEnvironment::Root();
    const std::string docs = root + "/startup-docs";
    const std::string install =
        std::filesystem::path(TVK_TEMPLATE_DB_PATH).parent_path().parent_path().string() + "/";
    if (calls > 0) {
        // The user database as an earlier run left it (not timed).
        test::UiHarness prepare({FillLogSql(calls)});
        std::filesystem::create_directories(docs + "/TovrilkaDialer/Data");
        std::filesystem::copy_file(prepare.Documents() + "/TovrilkaDialer/Data/db_dialer.db",
                                   docs + "/TovrilkaDialer/Data/db_dialer.db");
    }
    const auto begin = Clock::now();
    QApplication app(argc, argv);
    PrepareApplication(app);
    QtMessageLoop loop;
    QtShell shell;
    AppOptions options;
    const AppFolders folders = AppFolders::Make(docs, install);
    double shownMs = 0, loadedMs = 0, firstEntriesMs = 0, stallMs = 0;
    {
        CMainWndUI hub(loop, shell, folders, MakeBoxDiscovery(options, folders));
        hub.SetServerPorts(ServerPorts{0, 0});
        shell.Attach(hub);
        FirstPaint paint;
        shell.MainWindow()->installEventFilter(&paint);
        shell.ShowMainWindow();
        hub.InitWindow();
        Await([&] { return paint.painted; }, "the first paint");
        shownMs = Ms(Clock::now() - begin);
        Heartbeat heartbeat;
        heartbeat.Start();
        CPageRecords* page = shell.MainWindow()->Records();
        const bool entries = calls > 0;
        Await(
            [&] {
                if (firstEntriesMs == 0 && entries && !page->Model()->IsEmptyEntry(0) &&
                    page->Model()->rowCount() > 0)
                    firstEntriesMs = Ms(Clock::now() - begin);
                return !page->Loading();
            },
            "the call log");
        loadedMs = Ms(Clock::now() - begin);
        heartbeat.Stop();
        stallMs = heartbeat.LongestMs();
        std::printf(
            "startup calls=%d to_window_shown_ms=%.1f to_first_entries_ms=%.1f to_log_loaded_ms=%.1f "
            "longest_ui_stall_after_shown_ms=%.1f rows=%d "
            "(from the QApplication; main() reached it after %.1f ms of which preparing the log %s)\n",
            calls, shownMs, firstEntriesMs, loadedMs, stallMs, page->Model()->rowCount(), Ms(begin - g_start),
            calls > 0 ? "most" : "none");
    }
    return 0;
}

int Fill(int argc, char** argv, int calls) {
    QApplication app(argc, argv);
    test::PrepareTestApplication(app);
    test::UiHarness h({FillLogSql(calls)});
    h.Start();
    CPageRecords* page = h.Window().Records();
    Await([&] { return !page->Loading(); }, "the call log");

    Heartbeat heartbeat;
    std::vector<double> totals, firsts, stalls, reads;
    for (int run = 0; run < 7; ++run) {
        const auto readBegin = Clock::now();
        const auto rows = h.Hub().Db().CallLog().List();
        reads.push_back(Ms(Clock::now() - readBegin));

        heartbeat.Start();
        Pause(100);  // the heartbeat settles
        bool done = false;
        auto connection = QObject::connect(page, &CPageRecords::loaded, [&] { done = true; });
        // The old entries stay until the new load begins: its first rows are its first entries.
        Clock::time_point begin, first;
        auto firstRows = QObject::connect(page->Model(), &QAbstractItemModel::rowsInserted, [&] {
            if (first == Clock::time_point{})
                first = Clock::now();
        });
        QTimer::singleShot(0, [&] {
            begin = Clock::now();
            page->Reload();
        });
        Await([&] { return done; }, "the reload");
        totals.push_back(Ms(Clock::now() - begin));
        firsts.push_back(Ms(first - begin));
        QObject::disconnect(firstRows);
        Pause(20);
        heartbeat.Stop();
        QObject::disconnect(connection);
        stalls.push_back(heartbeat.LongestMs());
        if (page->Model()->rowCount() != calls || static_cast<int>(rows.size()) != calls) {
            std::fprintf(stderr, "expected %d rows, the list has %d\n", calls, page->Model()->rowCount());
            return 1;
        }
    }
    std::printf(
        "fill calls=%d runs=%zu reload_to_all_rows_ms median=%.1f max=%.1f | to_first_entries_ms "
        "median=%.1f | database_read_ms median=%.1f | longest_ui_stall_ms min=%.1f median=%.1f max=%.1f | "
        "batch=%zu rows\n",
        calls, totals.size(), Median(totals), *std::max_element(totals.begin(), totals.end()), Median(firsts),
        Median(reads), *std::min_element(stalls.begin(), stalls.end()), Median(stalls),
        *std::max_element(stalls.begin(), stalls.end()), CPageRecords::kBatch);
    return 0;
}

// `rows` messages and `rows` notes of the account (a tenth of the notes with a reminder ahead).
std::vector<std::string> FillMessagesSql(int rows) {
    const std::string n = "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                          std::to_string(rows) + ") ";
    const std::string ahead = std::to_string(std::time(nullptr) + 86400);
    return {
        n + "insert into table_sms(user, name, phone, head, smstime, content, guisudi, status) select '', "
            "case when i % 3 = 0 then '客户' || i else '' end, '138' || printf('%08d', i), '', "
            "printf('2024/%02d/%02d %02d:%02d:00', 1 + i / 40000 % 12, 1 + i / 1440 % 28, i / 60 % 24, "
            "i % 60), '您好，您的订单' || i || '已发货，请注意查收。', '移动|北京', 2 from n",
        n +
            "insert into table_note(user, name, phone, head, notetime, content, logid) select '', '客户' || "
            "i, "
            "'138' || printf('%08d', i), '', case when i % 10 = 0 then " +
            ahead + " + i else '' end, '回电确认报价单' || i, 0 from n"};
}

// Notes the first time a view paints while its model has rows: the first screen of entries.
class PaintWithRows : public QObject {
  public:
    explicit PaintWithRows(const QAbstractItemModel* model) : model_(model) {}
    Clock::time_point at{};

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && model_->rowCount() > 0 && at == Clock::time_point{})
            at = Clock::now();
        return QObject::eventFilter(o, e);
    }

  private:
    const QAbstractItemModel* model_;
};

// The SMS page (index 1) or the notes page (index 4): the first screen and the whole fill after a
// tab click (first run) or a reload (later runs).
int FillPage(int argc, char** argv, int rows, bool sms) {
    QApplication app(argc, argv);
    test::PrepareTestApplication(app);
    test::UiHarness h(FillMessagesSql(rows));
    h.Start();
    Await([&] { return !h.Window().Records()->Loading(); }, "the call log");
    EntryListModel* model = sms ? h.Window().SmsPage()->SmsModel() : h.Window().NotesPage()->Model();
    QWidget* viewport = (sms ? h.Window().SmsPage()->SmsView() : h.Window().NotesPage()->View())->viewport();
    PaintWithRows paint(model);
    viewport->installEventFilter(&paint);

    Heartbeat heartbeat;
    std::vector<double> firsts, totals, stalls;
    for (int run = 0; run < 5; ++run) {
        heartbeat.Start();
        Pause(100);
        bool done = false;
        auto connection = QObject::connect(model, &EntryListModel::loaded, [&] { done = true; });
        Clock::time_point begin;
        QTimer::singleShot(0, [&] {
            begin = Clock::now();
            paint.at = {};
            if (run == 0) {
                h.Window().SelectPage(sms ? 1 : 4);
            } else if (sms) {
                h.Window().SmsPage()->Reload();
            } else {
                h.Window().NotesPage()->Reload();
            }
        });
        Await([&] { return done && paint.at != Clock::time_point{}; }, "the page");
        totals.push_back(Ms(Clock::now() - begin));
        firsts.push_back(Ms(paint.at - begin));
        Pause(20);
        heartbeat.Stop();
        QObject::disconnect(connection);
        stalls.push_back(heartbeat.LongestMs());
        if (model->rowCount() != rows) {
            std::fprintf(stderr, "expected %d rows, the list has %d\n", rows, model->rowCount());
            return 1;
        }
    }
    std::printf(
        "%s rows=%d runs=%zu first_screen_ms median=%.1f max=%.1f | all_rows_ms median=%.1f | "
        "longest_ui_stall_ms median=%.1f max=%.1f (first run: tab click, later: reloads)\n",
        sms ? "sms" : "notes", rows, totals.size(), Median(firsts),
        *std::max_element(firsts.begin(), firsts.end()), Median(totals), Median(stalls),
        *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}

// Arming the reminders of `notes` future notes on the Qt loop (the program's start-up path).
int Arm(int argc, char** argv, int notes) {
    QApplication app(argc, argv);
    test::PrepareTestApplication(app);
    const std::string ahead = std::to_string(std::time(nullptr) + 3600);
    test::UiHarness h(
        {"with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(notes) +
         ") insert into table_note(user, phone, notetime, content, logid) select '', '10086', " + ahead +
         " + i, 'x', 0 from n"});
    auto threads = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
            ++n;
        return n;
    };
    std::vector<double> times;
    int armed = 0;
    for (int run = 0; run < 7; ++run) {
        const auto begin = Clock::now();
        armed = h.Hub().ArmNoteReminders();
        times.push_back(Ms(Clock::now() - begin));
    }
    std::sort(times.begin(), times.end());
    std::printf("arm notes=%d armed=%d runs=%zu arm_ms median=%.1f max=%.1f threads=%d\n", notes, armed,
                times.size(), times[times.size() / 2], times.back(), threads());
    return 0;
}

int CallList(int argc, char** argv, const std::string& file) {
    QApplication app(argc, argv);
    test::PrepareTestApplication(app);
    test::UiHarness h;
    h.Start();
    CCPageContactsTemporary* page = h.Window().TempContactsPage();
    h.Window().SelectPage(3);
    Heartbeat heartbeat;
    std::vector<double> totals, firsts, stalls;
    int rows = 0;
    std::u16string report;
    for (int run = 0; run < 5; ++run) {
        heartbeat.Start();
        Pause(100);
        bool done = false;
        auto connection = QObject::connect(page, &CCPageContactsTemporary::loaded, [&] { done = true; });
        Clock::time_point begin, first;
        // The first screen: the import report is made and the first entries are in the list.
        auto firstRows = QObject::connect(page->Model(), &QAbstractItemModel::rowsInserted, [&] {
            if (first == Clock::time_point{})
                first = Clock::now();
        });
        QTimer::singleShot(0, [&] {
            begin = Clock::now();
            page->Logic().Load(file, {0, 1, 2}, true);
        });
        Await([&] { return done; }, "the call list");
        totals.push_back(Ms(Clock::now() - begin));
        firsts.push_back(Ms(first - begin));
        Pause(20);
        heartbeat.Stop();
        QObject::disconnect(connection);
        QObject::disconnect(firstRows);
        stalls.push_back(heartbeat.LongestMs());
        rows = page->Model()->rowCount();
        report = page->Logic().ImportReport();
    }
    std::printf(
        "calllist file=%s entries=%d runs=%zu to_first_screen_ms median=%.1f max=%.1f | "
        "load_to_all_entries_ms median=%.1f | longest_ui_stall_ms median=%.1f max=%.1f | batch=%d entries | "
        "report=%s\n",
        std::filesystem::path(file).filename().c_str(), rows, totals.size(), Median(firsts),
        *std::max_element(firsts.begin(), firsts.end()), Median(totals), Median(stalls),
        *std::max_element(stalls.begin(), stalls.end()), CCPageContactsTemporary::kBatch, U8(report).c_str());
    return rows > 0 ? 0 : 1;
}

int CallMark(int argc, char** argv, const std::string& file) {
    QApplication app(argc, argv);
    test::PrepareTestApplication(app);
    test::UiHarness h;
    h.Start();
    CCPageContactsTemporary* page = h.Window().TempContactsPage();
    h.Window().SelectPage(3);
    bool loaded = false;
    auto connection = QObject::connect(page, &CCPageContactsTemporary::loaded, [&] { loaded = true; });
    page->Logic().Load(file, {0, 1, 2}, true);
    Await([&] { return loaded; }, "the call list");
    QObject::disconnect(connection);
    const auto& entries = page->Logic().Entries();
    if (entries.empty()) {
        std::fprintf(stderr, "callmark: %s has no entries\n", file.c_str());
        return 1;
    }
    const size_t middle = entries.size() / 2;
    const int row = entries[middle].row;
    Heartbeat heartbeat;
    std::vector<double> totals, stalls;
    for (int run = 0; run < 5; ++run) {
        heartbeat.Start();
        Pause(100);
        Clock::time_point begin;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            begin = Clock::now();
            // Alternating codes, so that every run changes the cell.
            asked = page->Logic().MarkCalled(row, run % 2 == 0 ? 2 : 3, u"");
        });
        Await([&] { return asked && page->Logic().Entries()[middle].marking == 0; }, "the mark");
        totals.push_back(Ms(Clock::now() - begin));
        Pause(20);
        heartbeat.Stop();
        stalls.push_back(heartbeat.LongestMs());
    }
    const int written = page->Logic().Entries()[middle].status;
    std::printf(
        "callmark file=%s entries=%zu row=%d runs=%zu mark_to_shown_ms median=%.1f | longest_ui_stall_ms "
        "median=%.1f max=%.1f\n",
        std::filesystem::path(file).filename().c_str(), entries.size(), row + 1, totals.size(),
        Median(totals), Median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    // The last run wrote 2 (runs 0, 2 and 4): anything else means no mark was written.
    if (written != 2) {
        std::fprintf(stderr, "callmark: the entry shows status %d, not 2\n", written);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace tvk::bench

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "calllist" && argc > 2) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        tvk::test::UiTestEnvironment environment;
        spdlog::set_level(spdlog::level::warn);
        return tvk::bench::CallList(argc, argv, argv[2]);
    }
    if (mode == "callmark" && argc > 2) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        tvk::test::UiTestEnvironment environment;
        spdlog::set_level(spdlog::level::warn);
        return tvk::bench::CallMark(argc, argv, argv[2]);
    }
    const int calls = argc > 2 ? std::atoi(argv[2])
                               : (mode == "fill" || mode == "arm"      ? 10000
                                  : (mode == "sms" || mode == "notes") ? 100000
                                                                       : 0);
    if (mode != "startup" && mode != "fill" && mode != "sms" && mode != "notes" && mode != "arm") {
        std::fprintf(
            stderr,
            "usage: bench_ui startup [CALLS] | fill [CALLS] | sms [ROWS] | notes [ROWS] | arm [NOTES] | "
            "calllist FILE | callmark FILE\n");
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    spdlog::set_level(spdlog::level::warn);
    if (mode == "sms" || mode == "notes")
        return tvk::bench::FillPage(argc, argv, calls, mode == "sms");
    if (mode == "arm")
        return tvk::bench::Arm(argc, argv, calls);
    return mode == "startup" ? tvk::bench::Startup(argc, argv, calls) : tvk::bench::Fill(argc, argv, calls);
}
