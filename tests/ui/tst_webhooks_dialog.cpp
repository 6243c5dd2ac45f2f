// The webhook settings dialog with the real hub and outbox and a local receiver: the endpoints as
// the INI and the outbox have them (the secret masked, a switched-off endpoint said so), the
// delivery log of the endpoint chosen, and a redelivery of the event chosen, which the receiver
// gets again under the same webhook-id and the log then shows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "ui/dialog_slots.h"
#include "ui/qt_shell.h"
#include "ui_harness.h"

namespace tvk::test {
namespace {

// The secret both endpoints are given in the INI; the dialog test checks that it is shown only in
// masked form and that no cell holds the start of its body.
constexpr const char* kSecret = "whshe_XHGwNpF8Sac0SNSxU0EjHcEkAmP0HAE6";
// The second endpoint: listed under [webhooks2] in the INI and stored with enabled 0 in
// table_webhook_endpoint, so the dialog shows it as switched off with no attempts of its own.
constexpr const char* kOffUrl = "http://127.0.0.1:9/off";

// A receiver on 127.0.0.1 that answers every request "200 OK" and keeps the webhook-id of each.
class Receiver {
  public:
    // The zeroed address has port 0, so the system picks a free loopback port, and getsockname
    // reads it back into port_; the serving thread starts only once the socket listens, so Url()
    // works as soon as the constructor returns.
    Receiver() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stop_ and shutting the socket down makes a blocked accept fail, so Serve returns and
    // join cannot hang; the descriptor is closed only after the thread has finished with it.
    ~Receiver() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hook"; }
    // Returns a copy taken under the lock, since the serving thread appends while the test polls.
    std::vector<std::string> Ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }

  private:
    // Serves one connection at a time: read one request, note its webhook-id header if any, answer
    // 200 with Connection: close and drop the socket.
    void Serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            std::string in;
            char buf[4096];
            // The head, then the body as long as Content-Length says.
            size_t need = std::string::npos;
            // need stays npos until the blank line ending the headers has arrived; a closed or
            // failed connection ends the loop with whatever has come so far.
            while (need == std::string::npos || in.size() < need) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, static_cast<size_t>(n));
                const size_t end = in.find("\r\n\r\n");
                if (need == std::string::npos && end != std::string::npos) {
                    const size_t at = in.find("Content-Length: ");
                    // The full request is the head, the four bytes of the blank line and the body;
                    // 16 is the length of "Content-Length: " and 12 below that of "webhook-id: ".
                    // E.g. a head ending at 180 with Content-Length 350 gives 534 bytes.
                    need = end + 4 + (at == std::string::npos ? 0 : std::stoul(in.substr(at + 16)));
                }
            }
            const size_t at = in.find("webhook-id: ");
            if (at != std::string::npos) {
                std::lock_guard lock(mutex_);
                // The id runs from after the header name to the end of that header line.
                ids_.push_back(in.substr(at + 12, in.find("\r\n", at) - at - 12));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    // Atomic because the destructor sets it on the test thread while Serve reads it on its own
    // thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards ids_, which Serve appends to and Ids() copies.
    std::mutex mutex_;
    std::vector<std::string> ids_;
};

// A missing cell gives an empty string, so a comparison fails with a message instead of
// dereferencing null.
QString Cell(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

class WebhooksDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Receiver> receiver_;
    std::unique_ptr<UiHarness> h_;

  private slots:
    void init() {
        // The receiver comes first so that its port is known when the INI is written below.
        receiver_ = std::make_unique<Receiver>();
        // The second endpoint answered 410 Gone once: the outbox switched it off.
        h_ = std::make_unique<UiHarness>(std::vector<std::string>{
            "create table table_webhook_endpoint(url text primary key, cursor integer not null,"
            " failures integer default 0, first_failure integer default 0, enabled integer default 1)",
            std::string("insert into table_webhook_endpoint(url, cursor, enabled) values('") + kOffUrl +
                "', 0, 0)"});
        // The INI goes into the user data folder under the harness's documents folder and is
        // written before Start, which is where the harness initialises the hub.
        const std::string data = h_->Documents() + "/TovrilkaDialer/Data";
        std::filesystem::create_directories(data);
        std::ofstream(data + "/TovrilkaDialer.ini")
            << "[webhooks]\nurl=" << receiver_->Url() << "\nsecret=" << kSecret << "\n"
            << "[webhooks2]\nurl=" << kOffUrl << "\nsecret=" << kSecret << "\nevents=call.*\n";
        h_->Start();
    }
    // The harness goes first, while the receiver is still there to answer anything the program
    // sends on its way out.
    void cleanup() {
        h_.reset();
        receiver_.reset();
    }

    void showsTheEndpointsTheLogAndRedeliversTheChosenEvent() {
        h_->PlugReady();  // box.connected goes out to the first endpoint
        QVERIFY(UiHarness::WaitFor([&] { return receiver_->Ids().size() == 1; }));
        const std::string eventId = h_->Scalar("select id from table_event where type='box.connected'");
        // The webhook-id is the event row's id with "evt_" in front.
        QCOMPARE(receiver_->Ids().front(), "evt_" + eventId);
        // The log row is awaited separately from the receiver's copy, since the receiver has the
        // request before the program has its reply.
        QVERIFY(
            UiHarness::WaitFor([&] { return h_->Scalar("select count(*) from table_webhook_log") == "1"; }));

        h_->Shell().OpenDialog(DialogKind::kWebhooks);
        QWidget* dialog = UiHarness::TopWindow("CSettingWebhooks");
        QVERIFY(dialog);
        auto* endpoints = dialog->findChild<QTableWidget*>("tableEndpoints");
        auto* attempts = dialog->findChild<QTableWidget*>("tableAttempts");
        auto* result = dialog->findChild<QLabel*>("labelResult");
        QVERIFY(endpoints && attempts && result);
        // The dialog fills its tables asynchronously, so the row count is waited for.
        QVERIFY(UiHarness::WaitFor([&] { return endpoints->rowCount() == 2; }));

        QCOMPARE(Cell(endpoints, 0, 0), QString::fromStdString(receiver_->Url()));
        QCOMPARE(Cell(endpoints, 0, 1), QStringLiteral("全部"));
        // The masked secret keeps only its "whsec_" prefix and its last four characters.
        QCOMPARE(Cell(endpoints, 0, 2), QStringLiteral("whsec_••••••••NTY3"));
        QCOMPARE(Cell(endpoints, 0, 3), QStringLiteral("启用"));
        QCOMPARE(Cell(endpoints, 1, 0), QString::fromLatin1(kOffUrl));
        QCOMPARE(Cell(endpoints, 1, 1), QStringLiteral("call.*"));
        // Only the start of the switched-off status is fixed; whatever follows it is not checked.
        QVERIFY2(Cell(endpoints, 1, 3).startsWith(QStringLiteral("已停用")),
                 qPrintable(Cell(endpoints, 1, 3)));
        // No cell in any row or column may contain the start of the secret's body.
        for (int r = 0; r < endpoints->rowCount(); ++r) {
            for (int c = 0; c < endpoints->columnCount(); ++c)
                QVERIFY(!Cell(endpoints, r, c).contains(QStringLiteral("MDEyMzQ1Njc4OWFi")));
        }

        // The first endpoint is chosen: its one attempt.
        QCOMPARE(endpoints->currentRow(), 0);
        // One attempt: attempt number 1 of the box.connected event, delivered with HTTP 200.
        QCOMPARE(attempts->rowCount(), 1);
        QCOMPARE(Cell(attempts, 0, 1), QString::fromStdString(eventId));
        QCOMPARE(Cell(attempts, 0, 2), QStringLiteral("box.connected"));
        QCOMPARE(Cell(attempts, 0, 3), QStringLiteral("1"));
        QCOMPARE(Cell(attempts, 0, 4), QStringLiteral("送达（HTTP 200）"));
        // The switched-off endpoint has no attempts.
        endpoints->selectRow(1);
        // Choosing another endpoint reloads the attempts table at once, with no wait needed.
        QCOMPARE(attempts->rowCount(), 0);
        endpoints->selectRow(0);
        QCOMPARE(attempts->rowCount(), 1);

        auto* redeliver = dialog->findChild<QAbstractButton*>("btnRedeliver");
        QVERIFY(!redeliver->isEnabled());  // nothing chosen yet
        attempts->selectRow(0);
        QVERIFY(redeliver->isEnabled());
        QTest::mouseClick(redeliver, Qt::LeftButton);
        QVERIFY(!redeliver->isEnabled());  // one redelivery at a time
        QVERIFY(UiHarness::WaitFor([&] { return receiver_->Ids().size() == 2; }));
        QCOMPARE(receiver_->Ids().back(), "evt_" + eventId);  // the same id: receivers dedupe on it
        // The redelivery adds a second log row, which the attempts table shows once it reloads.
        QVERIFY(UiHarness::WaitFor([&] { return attempts->rowCount() == 2; }));
        QVERIFY2(result->text().contains(QStringLiteral("已重新送达")), qPrintable(result->text()));
        // The newest first: the redelivery by hand.
        QCOMPARE(Cell(attempts, 0, 3), QStringLiteral("手动重发"));
        QCOMPARE(Cell(attempts, 0, 1), QString::fromStdString(eventId));
        QCOMPARE(Cell(attempts, 0, 4), QStringLiteral("送达（HTTP 200）"));
        // The manual redelivery is stored with attempt 0, which the attempt column shows as 手动重发.
        QCOMPARE(h_->Scalar("select count(*) from table_webhook_log where attempt=0"), std::string("1"));
    }

    void anEventTheLogNoLongerHoldsIsSaidSo() {
        h_->PlugReady();
        QVERIFY(UiHarness::WaitFor([&] { return receiver_->Ids().size() == 1; }));
        QVERIFY(
            UiHarness::WaitFor([&] { return h_->Scalar("select count(*) from table_webhook_log") == "1"; }));
        h_->Shell().OpenDialog(DialogKind::kWebhooks);
        QWidget* dialog = UiHarness::TopWindow("CSettingWebhooks");
        QVERIFY(dialog);
        auto* attempts = dialog->findChild<QTableWidget*>("tableAttempts");
        QVERIFY(UiHarness::WaitFor([&] { return attempts->rowCount() == 1; }));
        // With every event gone, the logged attempt points at an event that no longer exists.
        h_->Scalar("delete from table_event");  // trimmed meanwhile
        attempts->selectRow(0);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnRedeliver"), Qt::LeftButton);
        auto* result = dialog->findChild<QLabel*>("labelResult");
        // The failure is reported in the result label, and its reason includes the word "trimmed".
        QVERIFY(UiHarness::WaitFor([&] { return result->text().contains(QStringLiteral("未能全部送达")); }));
        QVERIFY2(result->text().contains(QStringLiteral("trimmed")), qPrintable(result->text()));
        // Nothing reached the receiver beyond the first delivery.
        QCOMPARE(receiver_->Ids().size(), size_t(1));
        attempts->selectRow(0);  // and it may be asked again
        // After the failed redelivery, choosing the attempt again turns the button back on.
        QVERIFY(dialog->findChild<QAbstractButton*>("btnRedeliver")->isEnabled());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::WebhooksDialogTest)
#include "tst_webhooks_dialog.moc"
