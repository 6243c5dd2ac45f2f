// Contact backup and restore of the desktop program against a cloud service (tests/bench/
// cloud_bench.sh starts the reference service and runs this): figures to read, never pass/fail.
//
//   bench_cloud backup N URL PHONE PASSWORD    logs in, backs up a book of N contacts
//   bench_cloud restore N URL PHONE PASSWORD   logs in, restores into an empty book (expects N)
//
// Each prints the whole flow (click to the notice), the part the button itself keeps the UI
// thread, the longest time the UI thread left a 1 ms heartbeat waiting, and the process's memory
// before the flow and at its peak (VmRSS, VmHWM).
#include <QAbstractButton>
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "app/cloud_account.h"
#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "ui/qt_shell.h"
#include "ui_bench_support.h"
#include "ui_harness.h"

namespace tvk::bench {
namespace {

// A book of `count` contacts of the account, every field filled, "+" and "&" among them.
std::string FillContactsSql(int count, const std::string& account) {
    return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
           std::to_string(count) +
           ") insert into table_contact(user, name, phone, email, company, home, other, nameindex) select '" +
           account +
           "', '客户' || i, '139' || printf('%08d', i), 'c' || i || '@example.com', '公司' || (i % 100) || "
           "' A&B', '北京市朝阳区建国路' || i || '号', '备注+' || i, 'KH' from n";
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    }
    return -1;
}

int Run(int argc, char** argv, bool backup, int count, const std::string& url, const std::string& phone,
        const std::string& password) {
    QApplication app(argc, argv);
    test::PrepareTestApplication(app);
    test::UiHarness h(backup ? std::vector<std::string>{FillContactsSql(count, phone)}
                             : std::vector<std::string>{});
    h.Hub().Ini().SetValue(u"cloud", u"url", U16(url));
    h.Start();
    CloudAccount& cloud = h.Hub().Cloud();
    std::optional<bool> outcome;
    cloud.SetFlowObserver([&](CloudFlow flow, bool ok) {
        if (flow == CloudFlow::kLogin || flow == (backup ? CloudFlow::kBackup : CloudFlow::kRestore))
            outcome = ok;
    });
    cloud.OpenAccountWindow(AccountPanel::kLogin);
    cloud.Login({U16(phone), U16(password), false, false});
    Await([&] { return outcome.has_value(); }, "the log-in");
    if (!*outcome) {
        std::fprintf(stderr, "bench_cloud: the log-in failed\n");
        return 1;
    }
    outcome.reset();

    Heartbeat heartbeat;
    heartbeat.Start();
    Pause(100);  // the heartbeat settles
    const long rssBefore = StatusKb("VmRSS:");
    const auto begin = Clock::now();
    QAbstractButton* button = h.Child<QAbstractButton>(backup ? "ButtonUpload" : "ButtonDownload");
    button->click();
    const double buttonMs = Ms(Clock::now() - begin);
    Await([&] { return outcome.has_value(); }, backup ? "the backup" : "the restore", 600000);
    const double totalMs = Ms(Clock::now() - begin);
    Pause(20);
    heartbeat.Stop();
    const std::string stored = h.Scalar("select count(*) from table_contact");
    std::printf(
        "%s contacts=%d ok=%d total_ms=%.0f button_ms=%.1f longest_ui_stall_ms=%.1f rss_before_mb=%.1f "
        "peak_rss_mb=%.1f book_after=%s notice=%s\n",
        backup ? "backup" : "restore", count, *outcome ? 1 : 0, totalMs, buttonMs, heartbeat.LongestMs(),
        rssBefore / 1024.0, StatusKb("VmHWM:") / 1024.0, stored.c_str(),
        h.NoticeText().toStdString().c_str());
    return *outcome ? 0 : 1;
}

}  // namespace
}  // namespace tvk::bench

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc != 6 || (mode != "backup" && mode != "restore")) {
        std::fprintf(stderr, "usage: bench_cloud backup|restore N URL PHONE PASSWORD\n");
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    spdlog::set_level(spdlog::level::warn);
    return tvk::bench::Run(argc, argv, mode == "backup", std::atoi(argv[2]), argv[3], argv[4], argv[5]);
}
