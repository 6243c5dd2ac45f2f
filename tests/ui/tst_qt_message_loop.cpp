// The desktop program's MessageLoop on the Qt event loop: posts and sends from other threads,
// timers by id, and an end after which nothing queued runs.
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/qt_message_loop.h"
#include "ui_harness.h"

namespace tvk::test {

using namespace std::chrono_literals;

// Drives QtMessageLoop from the GUI thread, where Qt's event loop runs queued work, and from
// worker std::threads that post, send or arm timers. Each test builds its own loop. Most tests
// then let QTest::qWaitFor or qWait turn the event loop until the queued callbacks have run, and
// check their order, the thread they ran on and their results. The two quit tests check that
// queued and later work is dropped and that blocked senders get false. runReturnsTheExitCode runs
// last because an ended Qt event loop stays ended for the process.
class QtMessageLoopTest : public QObject {
    Q_OBJECT

  private slots:
    void postsRunInOrderOnTheGuiThread() {
        QtMessageLoop loop;
        std::vector<int> seen;
        std::vector<std::thread::id> threads;
        // The worker is joined before anything turns the event loop, so all five posts are queued
        // first. i is captured by value, so each callback records its own index from 0 to 4.
        std::thread worker([&] {
            for (int i = 0; i < 5; ++i)
                loop.post([&, i] {
                    seen.push_back(i);
                    threads.push_back(std::this_thread::get_id());
                });
        });
        worker.join();
        QVERIFY(QTest::qWaitFor([&] { return seen.size() == 5; }));
        QCOMPARE(seen, (std::vector<int>{0, 1, 2, 3, 4}));
        // Every callback must have run on the test's own thread, which is the GUI thread the loop
        // dispatches on.
        for (auto id : threads)
            QCOMPARE(id, std::this_thread::get_id());
        QVERIFY(loop.isUiThread());
    }

    void sendWaitsForTheGuiThread() {
        QtMessageLoop loop;
        std::atomic<bool> returned{false};
        int value = 0, seenBySender = 0;
        bool ran = false, senderOnUiThread = true;
        std::thread::id ranOn;
        // send blocks the worker until the callback has run on the GUI thread. The test thread
        // must keep turning the event loop inside qWaitFor, or the worker would never return.
        std::thread worker([&] {
            ran = loop.send([&] {
                ranOn = std::this_thread::get_id();
                value = 42;
            });
            seenBySender = value;  // visible as soon as send returns
            senderOnUiThread = loop.isUiThread();
            returned = true;
        });
        // returned is atomic because the test polls it while the worker writes it. The plain ints
        // are read only after join.
        QVERIFY(QTest::qWaitFor([&] { return returned.load(); }));
        worker.join();
        QVERIFY(ran);
        QCOMPARE(seenBySender, 42);
        // isUiThread answers for the calling thread, so it is false on the worker.
        QVERIFY(!senderOnUiThread);
        QCOMPARE(ranOn, std::this_thread::get_id());
    }

    void sendOnTheGuiThreadRunsAtOnce() {
        QtMessageLoop loop;
        int order = 0;
        // The final value shows which callback ran first. A send from the GUI thread runs inline,
        // giving 0*10+1 = 1, and the earlier post runs later, giving 1*10+2 = 12. If the post had
        // run first, the value would be 21.
        loop.post([&] { order = order * 10 + 2; });
        QVERIFY(loop.send([&] { order = order * 10 + 1; }));
        QVERIFY(QTest::qWaitFor([&] { return order == 12; }));
    }

    void aLongQueueYieldsToTheEventLoop() {
        QtMessageLoop loop;
        int ran = 0;
        // Each of the 100 callbacks sleeps 1 ms, so the queue needs at least 100 ms. A single
        // processEvents must run some of them but not all, which shows the loop hands control back
        // between slices.
        for (int i = 0; i < 100; ++i)
            loop.post([&] {
                std::this_thread::sleep_for(1ms);
                ++ran;
            });
        QCoreApplication::processEvents();
        QVERIFY2(ran > 0 && ran < 100, "one turn of the event loop runs a slice of the queue, not all of it");
        QVERIFY(QTest::qWaitFor([&] { return ran == 100; }));
    }

    void quitDropsWhatIsQueuedAndWhatComesLater() {
        QtMessageLoop loop;
        int ran = 0;
        for (int i = 0; i < 3; ++i)
            loop.post([&] { ++ran; });
        // The three posts are still queued and unrun when quit is called. None of them may run
        // afterwards, nor may the post that follows.
        loop.quit(3);
        QVERIFY(loop.ended());
        loop.post([&] { ++ran; });
        // 30 ms of event-loop turns gives any wrongly kept callback a chance to run before ran is
        // checked.
        QTest::qWait(30);
        QCOMPARE(ran, 0);
        bool sent = true;
        // A send from another thread after the end returns false at once instead of blocking.
        std::thread late([&] { sent = loop.send([&] { ++ran; }); });
        late.join();
        QVERIFY(!sent);
        QCOMPARE(loop.run(), 3);  // ended before it ran: returns at once
    }

    void quitReleasesWaitingSenders() {
        auto loop = std::make_unique<QtMessageLoop>();
        std::atomic<int> refused{0};
        std::atomic<int> ran{0};
        std::vector<std::thread> senders;
        for (int i = 0; i < 3; ++i) {
            // Each sender blocks inside send, because the test thread is sleeping rather than
            // turning the Qt loop.
            senders.emplace_back([&] {
                if (!loop->send([&] { ++ran; }))
                    ++refused;
            });
        }
        std::this_thread::sleep_for(50ms);  // the sends are queued; nothing turns the Qt loop
        // quit must wake all three blocked senders with false and drop their callbacks. Without
        // that, the joins below would hang.
        loop->quit(0);
        for (auto& t : senders)
            t.join();
        QCOMPARE(refused.load(), 3);
        QCOMPARE(ran.load(), 0);
    }

    void timersFireByIdOnTheGuiThread() {
        QtMessageLoop loop;
        std::vector<int> fired;
        bool allOnUiThread = true;
        // The handler receives only the timer id. It records each id and whether every firing came
        // on the GUI thread.
        loop.setTimerHandler([&](int id) {
            allOnUiThread = allOnUiThread && loop.isUiThread();
            fired.push_back(id);
        });
        loop.setTimer(1, 10);
        // The third argument makes id 2 repeat. Ids 1 and 3 fire once and then count as unarmed.
        loop.setTimer(2, 10, true);
        std::thread worker([&] { loop.setTimer(3, 10); });  // armed from another thread
        worker.join();
        // Waiting for three firings of the repeating id also gives the one-shot ids, armed with
        // the same 10 ms delay, time to fire exactly once.
        QVERIFY(QTest::qWaitFor([&] { return std::count(fired.begin(), fired.end(), 2) >= 3; }));
        QCOMPARE(std::count(fired.begin(), fired.end(), 1), 1);
        QCOMPARE(std::count(fired.begin(), fired.end(), 3), 1);
        QVERIFY(allOnUiThread);
        QVERIFY(!loop.isTimerArmed(1));
        QVERIFY(loop.isTimerArmed(2));
        loop.killTimer(2);
        const auto before = fired.size();
        QTest::qWait(50);
        QCOMPARE(fired.size(), before);

        // Arming an armed id replaces it: only the later delay counts.
        loop.setTimer(4, 10);
        // Re-arming id 4 with a far longer delay cancels the 10 ms one. After 50 ms it has
        // therefore not fired and is still armed.
        loop.setTimer(4, 100000);
        QTest::qWait(50);
        QCOMPARE(std::count(fired.begin(), fired.end(), 4), 0);
        QVERIFY(loop.isTimerArmed(4));
        loop.quit(0);
    }

    // Last: an ended Qt event loop stays ended for this process.
    void runReturnsTheExitCode() {
        QtMessageLoop loop;
        bool posted = false;
        // The singleShot fires only once run has entered Qt's event loop. The post it makes then
        // quits with 7, and run returns that code.
        QTimer::singleShot(0, [&] {
            loop.post([&] {
                posted = true;
                loop.quit(7);
            });
        });
        QCOMPARE(loop.run(), 7);
        QVERIFY(posted);
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::QtMessageLoopTest)
#include "tst_qt_message_loop.moc"
