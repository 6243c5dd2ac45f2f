#include "ui/qt_message_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace tvk {
namespace {

// The one event type that asks the loop to drain its queue.
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Longest a drain runs before the rest of the queue waits behind painting and input.
constexpr auto kDrainSlice = std::chrono::milliseconds(8);

}  // namespace

// The QObject side of the loop: the drain events go to it, and it parents the timers.
class QtMessageLoop::Receiver : public QObject {
  public:
    explicit Receiver(QtMessageLoop& loop) : loop_(loop) {}

  protected:
    bool event(QEvent* e) override {
        if (e->type() != kDrainEvent)
            return QObject::event(e);
        loop_.drain();
        return true;
    }

  private:
    QtMessageLoop& loop_;
};

QtMessageLoop::QtMessageLoop()
    : uiThread_(std::this_thread::get_id()), receiver_(std::make_unique<Receiver>(*this)) {}

QtMessageLoop::~QtMessageLoop() {
    quit(0);
    timers_.clear();  // the receiver deletes them, with any drain event still queued for it
}

bool QtMessageLoop::isUiThread() const {
    return std::this_thread::get_id() == uiThread_;
}

bool QtMessageLoop::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

void QtMessageLoop::post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        if (ended_)
            return;  // fn is dropped when it goes out of scope, after the lock
        tasks_.push_back(std::move(fn));
        if (wakePosted_)
            return;
        wakePosted_ = true;
    }
    wake();
}

void QtMessageLoop::wake() {
    QCoreApplication::postEvent(receiver_.get(), new QEvent(kDrainEvent));
}

void QtMessageLoop::drain() {
    const auto until = std::chrono::steady_clock::now() + kDrainSlice;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (ended_ || tasks_.empty()) {
                wakePosted_ = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= until)
                break;  // more later; the wake stays
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        task = nullptr;  // destroy (and wake a sender) before looking at the queue again
    }
    wake();
}

void QtMessageLoop::quit(int code) {
    std::deque<Task> dropped;
    bool running;
    {
        std::lock_guard lock(mutex_);
        if (!ended_)
            exitCode_ = code;
        ended_ = true;
        running = running_;
        dropped.swap(tasks_);
    }
    dropped.clear();  // destroying a send task releases its sender
    auto stop = [this, running, code] {
        for (auto& [id, timer] : timers_)
            timer->stop();
        // Only a loop that runs is ended: Qt remembers an exit and would end the next one at once.
        if (running)
            QCoreApplication::exit(code);
    };
    if (isUiThread()) {
        stop();
    } else {
        QMetaObject::invokeMethod(receiver_.get(), stop, Qt::QueuedConnection);
    }
}

int QtMessageLoop::run() {
    {
        std::lock_guard lock(mutex_);
        if (ended_)
            return exitCode_;
        running_ = true;
    }
    QCoreApplication::exec();
    std::lock_guard lock(mutex_);
    running_ = false;
    return exitCode_;
}

void QtMessageLoop::armNativeTimer(int id, int64_t delayMs) {
    if (isUiThread()) {
        armOnUiThread(id, delayMs);
    } else {
        QMetaObject::invokeMethod(
            receiver_.get(), [this, id, delayMs] { armOnUiThread(id, delayMs); }, Qt::QueuedConnection);
    }
}

void QtMessageLoop::cancelNativeTimer(int id) {
    if (isUiThread()) {
        cancelOnUiThread(id);
    } else {
        QMetaObject::invokeMethod(
            receiver_.get(), [this, id] { cancelOnUiThread(id); }, Qt::QueuedConnection);
    }
}

void QtMessageLoop::armOnUiThread(int id, int64_t delayMs) {
    if (ended())
        return;
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(receiver_.get());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, receiver_.get(), [this, id] { onNativeTimer(id); });
    }
    timer->start(static_cast<int>(delayMs));
}

void QtMessageLoop::cancelOnUiThread(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace tvk
