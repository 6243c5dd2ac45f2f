#pragma once
// The reader thread of one box port, and the hand-over rule that lets a box be stopped from the
// UI thread while its reader is waiting for that same thread.
//
// A reader hands each frame to the UI thread and waits (DeviceMessageSink). If Stop() simply
// joined the reader, a stop on the UI thread while the reader waits for the UI thread would
// never return. The box's own gate (CDeviceBox::BeginStop) releases a sink that waits through
// it; this class does not rely on the sink doing so. Stop() raises the stop signal, and:
//  - a reader in poll() wakes and ends; Stop() joins it;
//  - a reader inside the sink is left to finish that one hand-over on its own (the thread is
//    detached); when the sink returns it sees the stop and ends without touching the port or
//    the box again.
// The gate (stop flag, stop signal, "inside the sink") is shared with the thread, so it outlives
// the box when a detached reader is still finishing. A box destroyed on its own reader thread
// (its last reference was the message just handled) is handled the same way.
//
// Lock: Gate::mutex guards `stopping` and `inSink`.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/box_discovery.h"
#include "platform/fd_wait.h"

namespace tvk {

class BoxReader {
  public:
    struct Gate {
        std::mutex mutex;
        bool stopping = false;
        bool inSink = false;
        StopSignal stop;

        // Passes `message` to the sink unless the reader is being stopped. False when the reader
        // must end (stopped, or the sink says the program is ending).
        bool Deliver(const DeviceMessageSink& sink, DeviceMessage message);
        bool Stopping();
    };
    using Body = std::function<void(Gate& gate)>;

    BoxReader() = default;
    ~BoxReader() { Stop(); }
    BoxReader(const BoxReader&) = delete;
    BoxReader& operator=(const BoxReader&) = delete;

    // Runs `body` on a new thread; the body reads with gate.stop and delivers with gate.Deliver.
    void Start(Body body);
    // Raises the stop and waits for the reader unless it is inside the sink (see above). After
    // it returns the body never touches its port again. Safe to call more than once.
    void Stop();
    bool Started() const { return started_; }

  private:
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    std::thread thread_;
    bool started_ = false;
};

}  // namespace tvk
