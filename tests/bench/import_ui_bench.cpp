// The import window with a large vCard file, under the offscreen platform or Xvfb: figures to
// read, never pass/fail.
//
//   bench_import_ui [PEOPLE]      (default 100,000; one in five with a second number)
//
// It opens "导入联系人文件" on an empty book, loads the file (read and planned against the book on
// the hub's worker), presses "导入" (written in one transaction on the worker) and waits until the
// window says it is done and the contacts page shows the new book. It prints the time of each part
// and the longest time the UI thread did not answer a 1 ms heartbeat during each.
//
// Aim: no stall over 50 ms, the whole import (file chosen to contacts written) under 3 s.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "app/contact_import_host.h"
#include "common/log.h"
#include "common/text.h"
#include "ui/contact_model.h"
#include "ui/import_contacts.h"
#include "ui/page_contacts.h"
#include "ui_bench_support.h"
#include "ui_harness.h"

namespace tvk::bench {
namespace {

std::string MakeVCard(int people) {
    const std::string path = (std::filesystem::temp_directory_path() / "tvk_bench_import_ui.vcf").string();
    std::mt19937 rng(11);
    const char16_t surnames[] = u"张王李刘陈杨黄赵吴周徐孙马朱胡郭何林罗高";
    const char16_t given[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚";
    std::string text;
    for (int i = 0; i < people; ++i) {
        const std::u16string name = {surnames[rng() % 20], given[rng() % 20], given[rng() % 20]};
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + U8(name) + "\r\nN:" + U8(name) + ";;;;\r\n";
        text += "TEL;TYPE=CELL:+86 13" + std::to_string(100000000 + i) + "\r\n";
        if (i % 5 == 0)
            text += "TEL;TYPE=WORK:010-6" + std::to_string(1000000 + i) + "\r\n";
        text += "END:VCARD\r\n";
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

int Run(int people) {
    const std::string path = MakeVCard(people);
    test::UiHarness h;
    h.Start();
    // On the contacts page, so it reloads the new book as the user would see it.
    QTest::mouseClick(h.Child<QAbstractButton>("ButtonContact"), Qt::LeftButton);
    CPageContacts* page = h.Window().ContactsPage();
    Await([&] { return !page->Loading(); }, "the empty book");
    CImportContacts* window = page->OpenImport();
    Heartbeat beat;
    beat.Start();
    Pause(200);
    beat.Restart();

    const auto begin = Clock::now();
    window->LoadFile(QString::fromStdString(path));
    Await([&] { return window->Plan() != nullptr; }, "the plan");
    const auto planned = Clock::now();
    const double planStall = beat.LongestMs();
    beat.Restart();

    bool ok = false, finished = false;
    QObject::connect(window, &CImportContacts::imported, [&](bool written) {
        ok = written;
        finished = true;
    });
    QTest::mouseClick(window->findChild<QAbstractButton*>("btnImport"), Qt::LeftButton);
    Await([&] { return finished; }, "the import", 120000);
    const auto written = Clock::now();
    const double importStall = beat.LongestMs();
    beat.Restart();
    Await([&] { return !page->Loading() && page->Model()->ContactCount() > 0; }, "the page's new book",
          120000);
    const auto shown = Clock::now();
    const double pageStall = beat.LongestMs();
    beat.Stop();

    const std::string status = window->findChild<QLabel*>("labelStatus")->text().toStdString();
    std::printf("import %d people (%zu contacts): %s\n", people, page->Model()->ContactCount(),
                status.c_str());
    std::printf("read+plan   %8.1f ms   longest UI stall %6.1f ms\n", Ms(planned - begin), planStall);
    std::printf("write       %8.1f ms   longest UI stall %6.1f ms\n", Ms(written - planned), importStall);
    std::printf("total       %8.1f ms   (file chosen to contacts written)\n", Ms(written - begin));
    std::printf("page shown  %8.1f ms   longest UI stall %6.1f ms (the contacts page reloads the book)\n",
                Ms(shown - written), pageStall);
    std::filesystem::remove(path);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace tvk::bench

int main(int argc, char** argv) {
    const int people = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (people <= 0) {
        std::fprintf(stderr, "usage: bench_import_ui [PEOPLE]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    spdlog::set_level(spdlog::level::warn);
    QApplication app(argc, argv);
    tvk::test::PrepareTestApplication(app);
    return tvk::bench::Run(people);
}
