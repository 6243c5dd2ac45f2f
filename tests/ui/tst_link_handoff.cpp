// tel: and callto: links handed to the running program: the single-instance hand-off itself,
// and the real program started twice, the second time with a link, which the first opens in
// its quick-call window.
#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <mutex>

#include "platform/single_instance.h"
#include "ui_harness.h"

namespace tvk::test {

// Two tests drive SingleInstance inside the test process; the third starts the program binary at
// TVK_DIALER_PATH twice and reads its output.
class LinkHandoffTest : public QObject {
    Q_OBJECT

    static QProcessEnvironment Environment(const QTemporaryDir& dir) {
        // Both processes of a test get the same variables, with the home, documents and runtime
        // directories inside the temporary directory, so the two starts look for each other in the
        // same place.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DISPLAY", ":tvk-offscreen");  // the program starts its windows only where a display is
        env.insert("HOME", dir.path());
        env.insert("XDG_DOCUMENTS_DIR", dir.path() + "/Documents");
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("TVK_NULL_AUDIO", "0");
        return env;
    }
    // Starts the program with the given arguments, waits up to 20 seconds for it to finish, stores
    // its exit code and returns stdout and stderr merged.
    static QString Run(const QTemporaryDir& dir, const QStringList& args, int* code) {
        QProcess second;
        second.setProcessEnvironment(Environment(dir));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(TVK_DIALER_PATH, args);
        second.waitForFinished(20000);
        *code = second.exitCode();
        return QString::fromUtf8(second.readAll());
    }

  private slots:
    void requestsReachTheRunningInstance() {
        QTemporaryDir dir;
        std::mutex m;
        std::vector<std::string> got;
        // Each callback appends to got under the mutex; the wait loop below reads got under the
        // same mutex.
        SingleInstance first(
            dir.path().toStdString(),
            [&] {
                std::lock_guard lock(m);
                got.push_back("show");
            },
            [&](const std::string& link) {
                std::lock_guard lock(m);
                got.push_back("open " + link);
            });
        QCOMPARE(first.Acquire(), SingleInstance::Outcome::kFirst);
        {
            // Each later instance lives in its own block, so it is destroyed before the next one
            // is made; neither has handlers of its own.
            SingleInstance second(dir.path().toStdString(), nullptr);
            QCOMPARE(second.Acquire("tel:010-62345678"), SingleInstance::Outcome::kAlreadyRunning);
        }
        {
            SingleInstance third(dir.path().toStdString(), nullptr);
            QCOMPARE(third.Acquire(), SingleInstance::Outcome::kAlreadyRunning);
        }
        // Both requests must arrive: the one with a link as "open tel:…" first, then the plain
        // start as "show".
        QVERIFY(QTest::qWaitFor([&] {
            std::lock_guard lock(m);
            return got.size() == 2;
        }));
        QCOMPARE(got[0], std::string("open tel:010-62345678"));
        QCOMPARE(got[1], std::string("show"));
    }

    void anInstanceWithoutLinkHandlerShowsItself() {
        QTemporaryDir dir;
        std::atomic<int> shows{0};
        // Only a show handler is given, so the link request of the second instance is expected to
        // call it once.
        SingleInstance first(dir.path().toStdString(), [&] { ++shows; });
        QCOMPARE(first.Acquire(), SingleInstance::Outcome::kFirst);
        SingleInstance second(dir.path().toStdString(), nullptr);
        QCOMPARE(second.Acquire("callto:10086"), SingleInstance::Outcome::kAlreadyRunning);
        QVERIFY(QTest::qWaitFor([&] { return shows.load() == 1; }));
    }

    void theRunningProgramOpensALinkOfALaterStart() {
        QTemporaryDir dir;
        QProcess first;
        first.setProcessEnvironment(Environment(dir));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(TVK_DIALER_PATH, {"--http-port", "0", "--mgmt-port", "0"});
        QString log;
        // Reads the first program's output in 50 ms steps until the text appears or 20 seconds
        // pass; log keeps everything read so far, so later calls also match earlier output.
        auto seen = [&](const QString& text) {
            return QTest::qWaitFor(
                [&] {
                    first.waitForReadyRead(50);
                    log += QString::fromUtf8(first.readAll());
                    return log.contains(text);
                },
                20000);
        };
        QVERIFY2(seen("running (HTTP API"), qPrintable(log));

        int code = -1;
        // The second start must exit with 0 after handing the link over; the first then logs a
        // quick call for the digits only, so 010-62345678 becomes 01062345678.
        const QString out = Run(dir, {"tel:010-62345678"}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(out.contains("asked it to open tel:010-62345678"), qPrintable(out));
        QVERIFY2(seen("Link tel:010-62345678: quick call for 01062345678"), qPrintable(log));

        // A start without a link asks the running program to show its window.
        Run(dir, {}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(seen("asked this instance to show its window"), qPrintable(log));

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        // After SIGTERM the first program must end by itself, with a normal exit and exit code 0.
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::LinkHandoffTest)
#include "tst_link_handoff.moc"
