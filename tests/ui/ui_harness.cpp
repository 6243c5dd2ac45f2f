/*
 * Sets up a UI test process and each of its test cases. The environment points HOME and the XDG
 * folders into one temporary root that it removes at exit. Each UiHarness gets a case folder of
 * its own under that root, with copies of the template databases and the user guide, and a
 * list-based discovery that the hub owns. Start must follow construction before the windows are
 * used. Boxes are plugged by adding them to the discovery's list and rescanning, and their frames
 * reach the hub from a helper thread while WaitFor keeps the Qt loop turning; Scalar reads the
 * user database directly, both for setup before the hub exists and for checks afterwards.
 */
#include "ui_harness.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "ui/desktop_app.h"
#include "ui/notice_box.h"

namespace tvk::test {
namespace {

// Set once by the environment and read by every harness through Root().
std::string g_root;

std::string MakeDir(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

UiTestEnvironment::UiTestEnvironment() {
    char pattern[] = "/tmp/tvk_ui_XXXXXX";
    // mkdtemp fills in the X's of the pattern in place, giving a new, unique folder.
    g_root = ::mkdtemp(pattern);
    ::setenv("HOME", MakeDir(g_root + "/home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", MakeDir(g_root + "/runtime").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", MakeDir(g_root + "/home/Documents").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", MakeDir(g_root + "/home/.config").c_str(), 1);
    ::setenv("TVK_NULL_AUDIO", "0", 1);  // recordings play silently, as fast as they decode
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt expects the runtime folder to be accessible only to its owner, so its permissions are
    // replaced with owner read, write and execute.
    std::filesystem::permissions(g_root + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

// The error_code overload keeps a failed removal from throwing at process exit.
UiTestEnvironment::~UiTestEnvironment() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

const std::string& UiTestEnvironment::Root() {
    return g_root;
}

void PrepareTestApplication(QApplication& app) {
    PrepareApplication(app);
}

UiHarness::UiHarness(const std::vector<std::string>& setupSql) {
    // Counts harnesses in this process, so each one gets a fresh folder: case1, case2, and so on.
    static int counter = 0;
    dir_ = MakeDir(UiTestEnvironment::Root() + "/case" + std::to_string(++counter));
    docs_ = MakeDir(dir_ + "/docs");
    MakeDir(dir_ + "/install/Data");
    install_ = dir_ + "/install/";
    std::filesystem::copy_file(TVK_TEMPLATE_DB_PATH, install_ + "Data/db_dialer.db");
    std::filesystem::copy_file(TVK_LOCATION_DB_PATH, install_ + "Data/MoblieAreacode.db");
    // The user database is copied ahead only when there are setup statements, so they run on it
    // before the hub opens it.
    if (!setupSql.empty()) {
        const std::string userDb = docs_ + "/TovrilkaDialer/Data/db_dialer.db";
        MakeDir(docs_ + "/TovrilkaDialer/Data");
        std::filesystem::copy_file(TVK_TEMPLATE_DB_PATH, userDb);
        for (const auto& sql : setupSql) {
            const std::string failed = Scalar(sql);
            // Scalar gives "<error>" only when a statement fails to prepare, so only that case is
            // warned of.
            if (failed == "<error>")
                qWarning("setup statement failed: %s", sql.c_str());
        }
    }
    // The user guide as the package installs it, in a folder of its own.
    userGuide_ = MakeDir(dir_ + "/doc") + "/user-guide.md";
    std::filesystem::copy_file(TVK_USER_GUIDE_PATH, userGuide_);
    AppFolders folders = AppFolders::Make(docs_, install_);
    folders.userGuide = userGuide_;
    auto discovery = std::make_unique<ListDiscovery>();
    // The raw pointer is kept before ownership moves into the hub; it stays valid as long as hub_
    // lives.
    discovery_ = discovery.get();
    hub_ = std::make_unique<CMainWndUI>(loop_, shell_, std::move(folders), std::move(discovery));
}

UiHarness::~UiHarness() {
    // The hub goes before its folder, so its files are closed when the folder is removed.
    hub_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Attach the shell to the hub, show the main window, initialise the hub, then turn the loop once
// so work queued during start-up runs.
void UiHarness::Start() {
    shell_.Attach(*hub_);
    shell_.ShowMainWindow();
    hub_->InitWindow();
    QCoreApplication::processEvents();
}

std::shared_ptr<WireBox> UiHarness::Plug(std::u16string key, int status, int kind) {
    auto box = std::make_shared<WireBox>(std::move(key), kind);
    box->SetStatus(status);
    discovery_->plugged.push_back(box);
    hub_->Device().Rescan();
    return box;
}

std::shared_ptr<WireBox> UiHarness::PlugReady(int status, int kind, const std::string& areaCode) {
    auto box = Plug(u"box", status, kind);
    if (!areaCode.empty()) {
        // The length byte is the frame's whole size: three leading bytes, one byte per digit and
        // the trailing byte, so area code "010" gives 7.
        Bytes echo{0xA5, 0x64, static_cast<uint8_t>(areaCode.size() + 4)};
        for (char c : areaCode)
            echo.push_back(static_cast<uint8_t>(c - '0'));
        echo.push_back(0x55);
        Receive(box, echo);
    }
    // Waits at most 100 ms and ignores the outcome, since a new box may be sent nothing.
    WaitFor([&] { return box->Count() > 0; }, 100);  // whatever a new box is sent first
    box->Clear();
    return box;
}

void UiHarness::Unplug(const std::shared_ptr<WireBox>& box) {
    std::erase(discovery_->plugged, box);
    hub_->Device().Rescan();
}

void UiHarness::Deliver(const BoxPtr& box, int code, Bytes data) {
    std::atomic<bool> done{false};
    // The sink is called from a separate thread, as a box's reader thread would call it; the frame
    // is moved out of the captured parameter.
    std::thread reader([&] {
        discovery_->sink(DeviceMessage{code, box, std::move(data)});
        done = true;
    });
    // Meanwhile this thread keeps the Qt loop turning so the UI thread can take the message; join
    // still waits for the sink to return even after a timeout.
    const bool handled = WaitFor([&] { return done.load(); });
    reader.join();
    QVERIFY2(handled, "the UI thread did not take the box's message");
}

bool UiHarness::WaitFor(const std::function<bool()>& pred, int ms) {
    return QTest::qWaitFor(pred, ms);
}

std::vector<Bytes> UiHarness::WaitFrames(const std::shared_ptr<WireBox>& box, size_t count) {
    // After a timeout this returns whatever frames did arrive, possibly fewer than count.
    WaitFor([&] { return box->Count() >= count; });
    return box->Frames();
}

std::string UiHarness::Scalar(const std::string& sql) const {
    sqlite3* db = nullptr;
    // Opens a fresh connection on every call and closes it before returning.
    sqlite3_open((docs_ + "/TovrilkaDialer/Data/db_dialer.db").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        // An empty string means either no row or a NULL first column.
        out = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)
                  ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                  : "";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QList<QWidget*> UiHarness::Windows(const QString& objectName, bool visibleOnly) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && (!visibleOnly || w->isVisible()))
            found.append(w);
    }
    return found;
}

QString UiHarness::NoticeText() {
    CMessageBox* box = Window().NoticeBox();
    return box && box->isVisible() ? box->Text() : QString();
}

void TypeInto(QWidget* field, const QString& text) {
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x80;
    if (latin1) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // The field gets focus first, so the commit lands in it as an input method's would.
    field->setFocus();
    QCoreApplication::sendEvent(field, &commit);
}

Bytes FixedCallerFrame(const std::string& digits) {
    // As with the area-code echo, the length byte is the whole frame's size: eleven leading bytes,
    // the digits and one trailing byte, so 12 digits give 24.
    Bytes f{0xA5, 0x30, static_cast<uint8_t>(12 + digits.size()), 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : digits)
        f.push_back(static_cast<uint8_t>(c - '0'));
    f.push_back(0x55);
    return f;
}

Bytes ShortFrame(uint8_t code) {
    return {0xA5, code, 0x04, 0x55};
}

UrlCatcher::UrlCatcher() {
    // Routes each scheme to this object's open slot; the destructor unregisters them, so no
    // handler outlives the object.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlCatcher::~UrlCatcher() {
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

}  // namespace tvk::test
