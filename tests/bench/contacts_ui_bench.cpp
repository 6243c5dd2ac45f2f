// Speed of the contacts page with a large book, under Xvfb or the offscreen platform
// (tests/bench/contacts_bench.sh runs it): figures to read, never pass/fail.
//
//   bench_contacts_ui [CONTACTS] [KEEP_DB]
//
//   tab:    a click on the "联系人" tab until the first screen of rows of the new load is painted
//           (the list keeps the rows it had until the book is read), until every element is in
//           the list, the longest time the UI thread did not answer a 1 ms heartbeat timer (over
//           the whole fill, and after the first screen), and what reading and sorting the book
//           costs (the hub does it on a worker; here again on the UI thread, to see its size).
//   search: one keystroke in the search box "EditSerch" until the list shows the result (first
//           screen painted), and the longest UI-thread stall meanwhile, for keys that match most
//           of the book and keys that match few.
//   "ui cpu": CPU time of the UI thread over the same span. While the book is read on the
//           worker the UI thread only answers the heartbeat, which is what it then counts.
//   KEEP_DB: the user database is copied there, so the sqlite3 shell can run the same search
//           statement on the same file.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/contacts_hub.h"
#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "contact_book_sql.h"
#include "ui/contact_model.h"
#include "ui/page_contacts.h"
#include "ui/page_records.h"
#include "ui_bench_support.h"
#include "ui_harness.h"

namespace tvk::bench {
namespace {

// The UI thread's CPU time: what the work costs, apart from waiting for a busy machine.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Notes when the list's viewport first paints while it has rows of a new load: it arms when
// the model is reset (a load begins), so the rows of the previous load do not count.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QListView* list) : list_(list) {
        list->viewport()->installEventFilter(this);
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, this, [this] {
            if (waiting_)
                armed_ = true;
        });
    }
    // Waits for the next load's first paint.
    void Arm() {
        painted_ = {};
        waiting_ = true;
        armed_ = false;
    }
    bool Painted() const { return painted_ != Clock::time_point{}; }
    Clock::time_point At() const { return painted_; }
    double Cpu() const { return cpu_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && armed_ && !Painted() && list_->model()->rowCount() > 0) {
            painted_ = Clock::now();
            cpu_ = ThreadCpuMs();
            waiting_ = armed_ = false;
        }
        return QObject::eventFilter(o, e);
    }

  private:
    QListView* list_;
    bool waiting_ = false, armed_ = false;
    Clock::time_point painted_{};
    double cpu_ = 0;
};

// Median and largest of a series.
struct Figures {
    std::vector<double> v;
    void Add(double x) { v.push_back(x); }
    double Median() const { return bench::Median(v); }
    double Max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

int Tab(test::UiHarness& h, CPageContacts* page, PaintWatch& paint, Heartbeat& heartbeat, int contacts) {
    auto* tab = h.Child<QAbstractButton>("ButtonContact");
    Figures firstScreen, firstScreenCpu, allRows, allRowsCpu, stall, stallAfter, readAndSort;
    for (int run = 0; run < 5; ++run) {
        h.Window().SelectPage(0);
        page->Reload();  // hidden: the next show reads the book again
        Pause(150);
        bool done = false;
        auto connection = QObject::connect(page, &CPageContacts::loaded, [&] { done = true; });
        paint.Arm();
        heartbeat.Restart();
        const auto begin = Clock::now();
        const double cpuBegin = ThreadCpuMs();
        QTest::mouseClick(tab, Qt::LeftButton);
        Await([&] { return paint.Painted(); }, "the first screen");
        firstScreen.Add(Ms(paint.At() - begin));
        firstScreenCpu.Add(paint.Cpu() - cpuBegin);
        const double stallToFirst = heartbeat.LongestMs();
        heartbeat.Restart();
        Await([&] { return done; }, "the whole book");
        allRows.Add(Ms(Clock::now() - begin));
        allRowsCpu.Add(ThreadCpuMs() - cpuBegin);
        Pause(20);
        stallAfter.Add(heartbeat.LongestMs());
        stall.Add(std::max(stallToFirst, heartbeat.LongestMs()));
        QObject::disconnect(connection);
        if (page->Model()->ContactCount() != static_cast<size_t>(contacts)) {
            std::fprintf(stderr, "expected %d contacts, the list has %zu\n", contacts,
                         page->Model()->ContactCount());
            return 1;
        }
        // The hub's part of the click (reading and sorting), again on its own.
        const double readBegin = ThreadCpuMs();
        const auto book = h.Hub().Contacts().LoadContacts();
        readAndSort.Add(ThreadCpuMs() - readBegin);
    }
    std::printf(
        "tab contacts=%d elements=%d runs=5 | first_screen_ms median=%.1f max=%.1f (ui cpu %.1f) | "
        "all_rows_ms "
        "median=%.1f (ui cpu %.1f) | longest_ui_stall_ms median=%.1f max=%.1f, after the first screen "
        "max=%.1f "
        "| read_and_sort ui cpu %.1f | batches %zu then %zu\n",
        contacts, page->Model()->rowCount(), firstScreen.Median(), firstScreen.Max(), firstScreenCpu.Median(),
        allRows.Median(), allRowsCpu.Median(), stall.Median(), stall.Max(), stallAfter.Max(),
        readAndSort.Median(), CPageContacts::kFirstBatch, CPageContacts::kBatch);
    return 0;
}

void Search(test::UiHarness& h, CPageContacts* page, PaintWatch& paint, Heartbeat& heartbeat) {
    auto* box = h.Child<QLineEdit>("EditSerch");
    const struct {
        const char* before;  // already in the box
        const char16_t* key;
    } keys[] = {{"", u"1"},  {"13", u"8"}, {"", u"z"},       {"z", u"s"},
                {"", u"张"}, {"", u"T"},   {"Tom9999", u"9"}};
    for (const auto& k : keys) {
        Figures shown, shownCpu, stall;
        size_t found = 0;
        for (int run = 0; run < 5; ++run) {
            box->setText(QString::fromUtf8(k.before));
            Await([&] { return !page->Loading(); }, "the list before the key");
            Pause(50);
            paint.Arm();
            heartbeat.Restart();
            const int generation = page->Model()->Generation();
            const auto begin = Clock::now();
            const double cpuBegin = ThreadCpuMs();
            box->insert(QString::fromStdU16String(k.key));  // what a key press does to the box
            // An empty result paints no rows: it is shown once the (empty) list is complete.
            Await(
                [&] {
                    return page->Model()->Generation() != generation && (paint.Painted() || !page->Loading());
                },
                "the result");
            shown.Add(Ms((paint.Painted() ? paint.At() : Clock::now()) - begin));
            shownCpu.Add((paint.Painted() ? paint.Cpu() : ThreadCpuMs()) - cpuBegin);
            stall.Add(heartbeat.LongestMs());
            found = page->Model()->ContactCount();
        }
        std::printf(
            "search key=\"%s%s\" found=%zu | keystroke_to_result_shown_ms median=%.1f max=%.1f (ui cpu "
            "%.1f) | longest_ui_stall_ms max=%.1f\n",
            k.before, U8(k.key).c_str(), found, shown.Median(), shown.Max(), shownCpu.Median(), stall.Max());
    }
}

int Run(int contacts, const std::string& keepDb) {
    test::UiHarness h({FillBookSql(contacts)});
    h.Start();
    Await([&] { return !h.Window().Records()->Loading(); }, "the call log");
    CPageContacts* page = h.Window().ContactsPage();
    PaintWatch paint(page->List());
    Heartbeat heartbeat;
    heartbeat.Start();
    if (Tab(h, page, paint, heartbeat, contacts) != 0)
        return 1;
    Search(h, page, paint, heartbeat);
    if (!keepDb.empty()) {
        std::filesystem::copy_file(h.Documents() + "/TovrilkaDialer/Data/db_dialer.db", keepDb,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return 0;
}

}  // namespace
}  // namespace tvk::bench

int main(int argc, char** argv) {
    const int contacts = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string keepDb = argc > 2 ? argv[2] : "";
    if (contacts <= 0) {
        std::fprintf(stderr, "usage: bench_contacts_ui [CONTACTS] [KEEP_DB]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    spdlog::set_level(spdlog::level::warn);
    QApplication app(argc, argv);
    tvk::test::PrepareTestApplication(app);
    return tvk::bench::Run(contacts, keepDb);
}
