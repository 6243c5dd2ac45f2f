#pragma once
// CDeviceBox: one connected dialer box, whatever its transport (HID, one or two serial ports).
//
// Kinds: 1 serial box with one port, 2 serial box with two ports (port B carries call audio),
// 3 HID box, 0 serial box opened with no usable port. The key names the physical box (the hidraw
// path for HID boxes, the hardware-ID pattern or configured path for serial boxes).
//
// Threads: `status` is written on the UI thread (each hello) and read by the send thread and the
// servers' threads, so it is atomic. Kind and key are set once, before the box is published.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace tvk {

class CDeviceBox {
  public:
    virtual ~CDeviceBox() = default;

    void SetKind(int kind) { kind_ = static_cast<uint8_t>(kind); }
    uint8_t GetKind() const { return kind_; }
    void SetKey(std::u16string key) { key_ = std::move(key); }
    std::u16string GetKey() const { return key_; }
    void SetStatus(int status) { status_ = status; }
    int GetStatus() const { return status_; }
    bool HasAppLink() const { return (status_ & 0x01) != 0; }    // the phone app is linked to the box
    bool HasPhoneLink() const { return (status_ & 0x04) != 0; }  // a phone of the second kind is linked

    // Writes one queued frame (send thread). HID: a 65-byte report, report ID 0 then the data;
    // serial: exactly the bytes, to port A. False when there is no usable handle.
    virtual bool WriteFrame(std::span<const uint8_t> data) = 0;
    virtual bool CanWrite() const = 0;
    // Stops the reader threads and closes the handles; after it returns no reader touches the
    // box. Called before the box leaves the list, on the UI thread. Implementations call
    // BeginStop() first: a reader may be waiting for the UI thread to handle its last message,
    // and the UI thread is the one waiting to join it.
    virtual void Stop() = 0;

    // The hand-off gate between this box's readers and the UI thread. A reader that handed a
    // message to the UI thread waits in WaitDelivered until the handler called NotifyDelivered
    // for it, or until the box is stopping (then false: the reader ends).
    bool WaitDelivered(const std::atomic<bool>& handled) {
        std::unique_lock lock(gateMutex_);
        gateCv_.wait(lock, [&] { return handled.load() || stopping_; });
        return handled.load() && !stopping_;
    }
    void NotifyDelivered(std::atomic<bool>& handled) {
        std::lock_guard lock(gateMutex_);
        handled = true;
        gateCv_.notify_all();
    }
    bool IsStopping() const {
        std::lock_guard lock(gateMutex_);
        return stopping_;
    }

  protected:
    void BeginStop() {
        std::lock_guard lock(gateMutex_);
        stopping_ = true;
        gateCv_.notify_all();
    }

  private:
    mutable std::mutex gateMutex_;  // guards stopping_ and the waits on gateCv_
    std::condition_variable gateCv_;
    bool stopping_ = false;
    uint8_t kind_ = 0;
    std::u16string key_;
    std::atomic<int> status_{0};
};

}  // namespace tvk
