#include "common/worker.h"

#include <pthread.h>
#include <spdlog/spdlog.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "common/message_loop.h"

namespace tvk {

struct Worker::Queued {
    Job job;
    std::shared_ptr<std::atomic<int>> lane;  // null for an ordered job
    int generation = 0;
};

struct Worker::State {
    const std::string name;
    std::atomic<bool> stopping{false};

    std::mutex mutex;              // guards everything below
    std::condition_variable wake;  // a job was queued, or the worker stops
    std::condition_variable idle;  // the running job ended, or the thread ended
    MessageLoop* loop;             // null once the Worker is gone: nothing is handed over then
    std::deque<Queued> queue;
    bool running = false;  // a job is running
    bool ended = false;    // the thread returned
    std::thread thread;    // started with the first job

    State(MessageLoop& l, std::string n) : name(std::move(n)), loop(&l) {}
};

struct JobContext::Impl {
    std::shared_ptr<Worker::State> state;
    std::shared_ptr<std::atomic<int>> lane;
    int generation;

    // Also read on the UI thread, where the destructor and newer requests change what it reads.
    bool Current() const { return !state->stopping && (!lane || lane->load() == generation); }
};

bool JobContext::Stopping() const {
    return !impl_.Current();
}

void JobContext::Deliver(std::function<void()> onUi) const {
    // Under the mutex, so the loop cannot be given up (the Worker's destructor) while posting.
    std::lock_guard<std::mutex> lock(impl_.state->mutex);
    if (!impl_.state->loop || !impl_.Current())
        return;
    impl_.state->loop->post([impl = impl_, onUi = std::move(onUi)] {
        if (impl.Current())
            onUi();
    });
}

Worker::Worker(MessageLoop& loop, std::string name)
    : state_(std::make_shared<State>(loop, std::move(name))) {}

Worker::~Worker() {
    std::deque<Queued> dropped;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    state_->loop = nullptr;
    dropped.swap(state_->queue);
    state_->wake.notify_all();
    if (!state_->thread.joinable())
        return;
    if (state_->idle.wait_for(lock, kStopGrace, [this] { return state_->ended; })) {
        lock.unlock();
        state_->thread.join();
        return;
    }
    spdlog::warn("Worker {}: a job still runs after the stop; it finishes on its own", state_->name);
    state_->thread.detach();
}

void Worker::Run(Job job) {
    Enqueue(Queued{std::move(job), nullptr, 0});
}

bool Worker::Busy() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->running || !state_->queue.empty();
}

void Worker::Enqueue(Queued queued) {
    std::deque<Queued> superseded;  // freed outside the lock
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (queued.lane) {
            auto& q = state_->queue;
            for (auto it = q.begin(); it != q.end();) {
                if (it->lane == queued.lane) {
                    superseded.push_back(std::move(*it));
                    it = q.erase(it);
                } else {
                    ++it;
                }
            }
        }
        state_->queue.push_back(std::move(queued));
        if (!state_->thread.joinable()) {
            state_->thread = std::thread(Work, state_);
            // Linux keeps at most 15 characters of a thread's name.
            pthread_setname_np(state_->thread.native_handle(), state_->name.substr(0, 15).c_str());
        }
    }
    state_->wake.notify_one();
}

void Worker::Work(std::shared_ptr<State> state) {
    for (;;) {
        Queued queued;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->stopping)
                break;
            queued = std::move(state->queue.front());
            state->queue.pop_front();
            state->running = true;
        }
        JobContext::Impl impl{state, queued.lane, queued.generation};
        if (impl.Current()) {
            try {
                queued.job(JobContext(impl));
            } catch (const std::exception& e) {
                spdlog::error("Worker {}: a job failed: {}", state->name, e.what());
            } catch (...) {
                spdlog::error("Worker {}: a job failed", state->name);
            }
        }
        queued.job = nullptr;  // what the job captured is freed here, off the UI thread
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
        state->idle.notify_all();
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->running = false;
    state->ended = true;
    state->idle.notify_all();
}

Worker::Lane::Lane(Worker& worker) : worker_(worker) {}

Worker::Lane::~Lane() {
    Cancel();
}

void Worker::Lane::Ask(Job job) {
    const int generation = ++*newest_;
    worker_.Enqueue(Queued{std::move(job), newest_, generation});
}

void Worker::Lane::Cancel() {
    ++*newest_;
    std::deque<Queued> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(worker_.state_->mutex);
    auto& q = worker_.state_->queue;
    for (auto it = q.begin(); it != q.end();) {
        if (it->lane == newest_) {
            dropped.push_back(std::move(*it));
            it = q.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tvk
