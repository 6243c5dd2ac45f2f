#pragma once
// Worker: the one way the program does long reads and writes off the UI thread. A worker is one
// thread with a job queue; jobs run in the order they were given, and what a job hands back runs
// on the UI thread through the MessageLoop. Holders own a Worker each (the contacts reader, the
// call list, the cloud client, ...); the thread starts with the first job, so an idle part of
// the program has no thread at all.
//
// Two kinds of work:
//  - Run(): an ordered job. Every one runs, in order (a mark written into a workbook, an import,
//    an export, a list freed off the UI thread), unless the worker stops first.
//  - A Lane: requests that supersede each other (a page's list, a keystroke of a search box).
//    Each Ask() starts a new generation: an older request still queued is dropped before it
//    starts, one that is running sees Stopping() and may give up, and nothing of an older
//    generation reaches the UI thread.
//
// Lifetime. Results are handed over only while their Worker (and, for a lane, their generation)
// is current: a holder may capture `this` in what runs on the UI thread. The job itself runs on
// the worker thread and must own what it uses (captures by value or shared_ptr, never the
// holder's `this`): the destructor does not wait for a job that is stuck in a system call (the
// open() of a FIFO, a stuck mount, a server that never answers). It drops the queued jobs, asks
// the running one to stop, gives it a short grace (kStopGrace) and then leaves the thread to
// finish on its own; the thread then hands nothing over. An idle worker's thread is joined.
//
// A job that throws is logged and ends without handing anything back: a job that can fail
// returns a result that says so.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tvk {

class MessageLoop;

// What a job sees of its own request, on the worker thread.
class JobContext {
  public:
    // The worker is stopping, or a newer request of the job's lane came: stop early. A result
    // handed over after this would be dropped anyway.
    bool Stopping() const;
    // Hands `onUi` to the UI thread now (the first screenful of a long list while the rest is
    // read); it runs there only while the job is still current.
    void Deliver(std::function<void()> onUi) const;

  private:
    friend class Worker;
    struct Impl;
    explicit JobContext(const Impl& impl) : impl_(impl) {}
    const Impl& impl_;
};

class Worker {
  public:
    using Job = std::function<void(const JobContext&)>;
    // How long the destructor lets a running job notice Stopping() before it leaves it behind.
    static constexpr std::chrono::milliseconds kStopGrace{1000};

    // `name` names the thread (seen in gdb, top -H; at most 15 characters are kept).
    Worker(MessageLoop& loop, std::string name);
    // UI thread. See the lifetime rule above.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // UI thread. Queues `job` behind every job queued before it.
    void Run(Job job);
    // UI thread. Queues `job`; its result goes to `done` on the UI thread. Result must be
    // movable; it crosses threads by value.
    template <class Result>
    void Run(std::function<Result(const JobContext&)> job, std::function<void(Result)> done) {
        Run(Wrap(std::move(job), std::move(done)));
    }

    // True while a job is queued or running (for tests, and for holders that show "busy").
    bool Busy() const;

    // Requests that supersede each other. A lane belongs to one holder and one worker, and must
    // not outlive the worker.
    class Lane {
      public:
        explicit Lane(Worker& worker);
        // Drops what is queued and what a running request would hand over.
        ~Lane();
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;

        // UI thread. Supersedes every earlier request of this lane and queues `job`.
        void Ask(Job job);
        template <class Result>
        void Ask(std::function<Result(const JobContext&)> job, std::function<void(Result)> show) {
            Ask(Wrap(std::move(job), std::move(show)));
        }
        // UI thread. Nothing asked so far is wanted any more.
        void Cancel();

      private:
        friend class Worker;
        Worker& worker_;
        std::shared_ptr<std::atomic<int>> newest_ = std::make_shared<std::atomic<int>>(0);
    };

  private:
    friend class JobContext;
    struct State;
    struct Queued;
    void Enqueue(Queued queued);
    static void Work(std::shared_ptr<State> state);

    template <class Result>
    static Job Wrap(std::function<Result(const JobContext&)> job, std::function<void(Result)> done) {
        return [job = std::move(job), done = std::move(done)](const JobContext& context) {
            auto result = std::make_shared<Result>(job(context));
            context.Deliver([done, result] { done(std::move(*result)); });
        };
    }

    std::shared_ptr<State> state_;
};

}  // namespace tvk
