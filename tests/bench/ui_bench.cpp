// Speed of the desktop program, under Xvfb or the offscreen platform (tests/bench/ui_bench.sh
// runs it): figures to read, never pass/fail.
//
//   bench_ui startup [CALLS]  main() to the main window's first paint, as the program starts
//                             (system box discovery, template database copy, skins, tray); with
//                             CALLS rows in the log, also until the call-log page has them all.
//   bench_ui fill [CALLS]     the call-log page reloading CALLS rows (default 10000): the whole
//                             reload, the database read within it, and the longest time the UI
//                             thread did not answer a 1 ms heartbeat timer meanwhile.
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/application.h"
#include "app/main_window.h"
#include "common/log.h"
#include "qt_bench_support.h"
#include "ui/desktop_app.h"
#include "ui/page_records.h"
#include "ui/qt_message_loop.h"
#include "ui/qt_shell.h"
#include "ui/record_model.h"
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
    double shownMs = 0, loadedMs = 0;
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
        Await([&] { return !shell.MainWindow()->Records()->Loading(); }, "the call log");
        loadedMs = Ms(Clock::now() - begin);
        std::printf(
            "startup calls=%d to_window_shown_ms=%.1f to_log_loaded_ms=%.1f rows=%d "
            "(from the QApplication; main() reached it after %.1f ms of which preparing the log %s)\n",
            calls, shownMs, loadedMs, shell.MainWindow()->Records()->Model()->rowCount(), Ms(begin - g_start),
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
    std::vector<double> totals, stalls, reads;
    for (int run = 0; run < 7; ++run) {
        const auto readBegin = Clock::now();
        const auto rows = h.Hub().ListCallLog();
        reads.push_back(Ms(Clock::now() - readBegin));

        heartbeat.Start();
        Pause(100);  // the heartbeat settles
        bool done = false;
        auto connection = QObject::connect(page, &CPageRecords::loaded, [&] { done = true; });
        Clock::time_point begin;
        QTimer::singleShot(0, [&] {
            begin = Clock::now();
            page->Reload();
        });
        Await([&] { return done; }, "the reload");
        totals.push_back(Ms(Clock::now() - begin));
        Pause(20);
        heartbeat.Stop();
        QObject::disconnect(connection);
        stalls.push_back(heartbeat.LongestMs());
        if (page->Model()->rowCount() != calls || static_cast<int>(rows.size()) != calls) {
            std::fprintf(stderr, "expected %d rows, the list has %d\n", calls, page->Model()->rowCount());
            return 1;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "fill calls=%d runs=%zu reload_to_all_rows_ms median=%.1f max=%.1f | database_read_ms median=%.1f "
        "| longest_ui_stall_ms median=%.1f max=%.1f | batch=%zu rows\n",
        calls, totals.size(), median(totals), *std::max_element(totals.begin(), totals.end()), median(reads),
        median(stalls), *std::max_element(stalls.begin(), stalls.end()), CPageRecords::kBatch);
    return 0;
}

}  // namespace
}  // namespace tvk::bench

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int calls = argc > 2 ? std::atoi(argv[2]) : (mode == "fill" ? 10000 : 0);
    if (mode != "startup" && mode != "fill") {
        std::fprintf(stderr, "usage: bench_ui startup [CALLS] | fill [CALLS]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    spdlog::set_level(spdlog::level::warn);
    return mode == "startup" ? tvk::bench::Startup(argc, argv, calls) : tvk::bench::Fill(argc, argv, calls);
}
