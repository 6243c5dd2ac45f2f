/*
 * Reader thread and stop hand-over. Deliver marks the reader as inside the sink under the gate
 * mutex. Stop then uses that mark to detach instead of joining a thread that is waiting on the
 * caller, or when Stop runs on the reader itself.
 */
#include "device/box_reader.h"

namespace tvk {

bool BoxReader::Gate::Deliver(const DeviceMessageSink& sink, DeviceMessage message) {
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return false;
        inSink = true;
    }
    const bool goOn = sink(std::move(message));
    std::lock_guard lock(mutex);
    inSink = false;
    // Stopping is checked again after the sink returns, so a Stop raised during the hand-over ends
    // the reader even if the sink said go on.
    return goOn && !stopping;
}

bool BoxReader::Gate::Stopping() {
    std::lock_guard lock(mutex);
    return stopping;
}

void BoxReader::Start(Body body) {
    started_ = true;
    thread_ = std::thread([gate = gate_, body = std::move(body)] { body(*gate); });
}

void BoxReader::Stop() {
    bool detach = false;
    {
        std::lock_guard lock(gate_->mutex);
        gate_->stopping = true;
        gate_->stop.Signal();
        detach = gate_->inSink || thread_.get_id() == std::this_thread::get_id();
    }
    if (!thread_.joinable())
        return;
    if (detach) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

}  // namespace tvk
