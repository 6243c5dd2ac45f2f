// Note reminders at scale: arming the reminders of 10,000 future notes as the program starts,
// loading the notes as the notes page does (which arms them again), and what armed reminders
// cost the message loop afterwards. Figures to read; nothing here passes or fails.
//
// Counters: "threads" is how many threads the process has after arming (one per note would show
// here), "armed" how many reminders were armed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/headless_shell.h"
#include "app/hub.h"
#include "messages/messages_host.h"
#include "messages/note_reminders.h"
#include "support/wire_box.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;

std::string DataFile(const char* env, const char* fallback) {
    const char* p = std::getenv(env);
    return p ? p : fallback;
}

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// A documents folder whose user database holds `notes` notes of the account, each due some time
// within the next 60 days (a tenth of them further ahead than one native timer can wait).
struct NotesFolder {
    fs::path root;
    std::string docs, install;

    explicit NotesFolder(int notes) {
        root = fs::temp_directory_path() / ("tvk_messages_bench_" + std::to_string(::getpid()));
        fs::remove_all(root);
        docs = (root / "docs").string();
        install = (root / "install").string() + "/";
        fs::create_directories(install + "Data");
        fs::create_directories(docs + "/TovrilkaDialer/Data");
        const std::string templ = DataFile("TVK_TEMPLATE_DB", "build/release/bin/Data/db_dialer.db");
        fs::copy_file(templ, install + "Data/db_dialer.db");
        fs::copy_file(DataFile("TVK_LOCATION_DB", "build/release/bin/Data/MoblieAreacode.db"),
                      install + "Data/MoblieAreacode.db");
        const std::string user = docs + "/TovrilkaDialer/Data/db_dialer.db";
        fs::copy_file(templ, user);
        sqlite3* db = nullptr;
        sqlite3_open(user.c_str(), &db);
        const long long now = std::time(nullptr);
        const std::string sql = "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                                std::to_string(notes) +
                                ") insert into table_note(user, name, phone, head, notetime, content, logid) "
                                "select '', '客户' || i, "
                                "'138' || printf('%08d', i), '', " +
                                std::to_string(now) +
                                " + 60 + (i * 518) % 5184000, '回电确认' || i, 0 from n";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~NotesFolder() { fs::remove_all(root); }
};

std::unique_ptr<CMainWndUI> MakeHub(LoopMessageLoop& loop, HeadlessShell& shell, const NotesFolder& f) {
    return std::make_unique<CMainWndUI>(loop, shell, AppFolders::Make(f.docs, f.install),
                                        std::make_unique<test::ListDiscovery>());
}

// The start-up path: the hub arms the account's reminders from ids and times alone.
void BM_ArmRemindersAtStart(benchmark::State& state) {
    NotesFolder folder(static_cast<int>(state.range(0)));
    LoopMessageLoop loop;
    HeadlessShell shell;
    int armed = 0, threads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto hub = MakeHub(loop, shell, folder);
        state.ResumeTiming();
        armed = hub->ArmNoteReminders();
        state.PauseTiming();
        threads = ThreadCount();
        hub.reset();
        state.ResumeTiming();
    }
    state.counters["armed"] = armed;
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ArmRemindersAtStart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// All notes in one read (the hub's LoadNotes): every note with its time as shown, arming the
// reminders again. The notes page reads the same list a part at a time (below).
void BM_LoadAllNotes(benchmark::State& state) {
    NotesFolder folder(static_cast<int>(state.range(0)));
    LoopMessageLoop loop;
    HeadlessShell shell;
    auto hub = MakeHub(loop, shell, folder);
    size_t rows = 0;
    for (auto _ : state)
        rows = hub->NoteBook().LoadNotes().size();
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["armed"] = static_cast<double>(hub->ReminderList().size());
}
BENCHMARK(BM_LoadAllNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One part of the notes page's read, as one turn of the UI loop reads it: the newest 500 notes
// of a book of `n` (the parts further down cost the same: they are read along the row ids).
void BM_NotesPagePart(benchmark::State& state) {
    NotesFolder folder(static_cast<int>(state.range(0)));
    LoopMessageLoop loop;
    HeadlessShell shell;
    auto hub = MakeHub(loop, shell, folder);
    size_t rows = 0;
    for (auto _ : state)
        rows = hub->NoteBook().LoadNotesBefore(INT_MAX, 500).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_NotesPagePart)->Arg(100000)->Unit(benchmark::kMillisecond);

// One posted task through the headless loop while `n` reminders wait: what every box frame and
// HTTP command pays for them. The reminders keep one loop timer, whatever their number.
struct NoHost : ReminderHost {
    std::optional<CTvkDataNote> ReminderNote(int) override { return CTvkDataNote{}; }
    void ShowReminder(const CTvkDataNote&) override {}
    void ReminderNotice(const std::u16string&) override {}
};

void BM_LoopTaskWithArmedReminders(benchmark::State& state) {
    LoopMessageLoop loop;
    NoHost host;
    NoteReminders reminders(loop, host);
    loop.setTimerHandler([&](int id) { reminders.OnTimer(id); });
    for (int i = 0; i < state.range(0); ++i)
        reminders.Arm(i + 1, 3600000 + i);
    for (auto _ : state) {
        loop.post([] {});
        loop.runPending();
    }
    state.counters["armed"] = static_cast<double>(reminders.Armed().size());
}
BENCHMARK(BM_LoopTaskWithArmedReminders)->Arg(0)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace tvk

BENCHMARK_MAIN();
