#pragma once
// CTvkDevice: the connected boxes, the send queue and its thread, discovery, and the device-level
// half of the box protocol. What the program does with each event is its owner's: the hub
// (CMainWndUI) holds the box list as a member and hands it the BoxEvents it reports to.
//
// Threads and locks
//  - Rescan, frame handling and every BoxEvents call run on the UI thread (MessageLoop). Reader
//    threads hand each frame/audio block to the UI thread with MessageLoop::send and wait.
//  - The send thread sleeps on a condition variable until an entry is due; idle costs nothing.
//  - queueMutex_ guards the queue and the pause flag; scanMutex_ guards a rescan; never both.
//  - The box list is changed on the UI thread only; other threads read BoxesSnapshot().
//
// Queue entries may carry a pause before they are written ("delayBeforeMs"): the start-up burst
// after a hello (five frames 50 ms apart) and SMS chunks (100 ms apart) are spaced on the wire by
// the send thread, so the UI thread never sleeps.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "device/box_events.h"
#include "device/device_box.h"

namespace tvk {

class MessageLoop;
class BoxDiscovery;

// A frame or audio block from a reader, handed to the UI thread by value.
struct DeviceMessage {
    static constexpr int kFrame = 257;
    static constexpr int kAudio = 258;
    int code = 0;
    std::shared_ptr<CDeviceBox> box;
    std::vector<uint8_t> data;
};

class CTvkDevice {
  public:
    // The send thread starts here; discovery starts with StartDiscovery. `events` hears of every
    // event and must outlive the boxes' work: its owner calls StopDevices before it goes.
    CTvkDevice(MessageLoop& loop, std::unique_ptr<BoxDiscovery> discovery, BoxEvents& events);
    ~CTvkDevice();
    CTvkDevice(const CTvkDevice&) = delete;
    CTvkDevice& operator=(const CTvkDevice&) = delete;

    // ---- box list and discovery (UI thread) ----
    // Brings the box list in step with the system: serial scan, then HID scan; boxes no longer
    // present are stopped and dropped; OnDevicePresence(any) afterwards.
    void Rescan();
    const std::vector<BoxPtr>& Boxes() const { return boxes_; }  // UI thread
    std::vector<BoxPtr> BoxesSnapshot() const;                   // any thread
    bool AnyBox() const;                                         // any thread
    bool AnyAppLink() const;                                     // any thread: some box has status bit 0
    bool AnyPhoneLink() const;                                   // any thread: some box has status bit 2

    // ---- sending (any thread) ----
    // Queues one frame for `target`, or for every box in list order when target is null. False
    // (nothing queued) when no box is connected or the frame is longer than 128 bytes. index 0
    // empties the queue first (an upgrade transfer discards what is pending). delayBeforeMs
    // spaces the frame on the wire (for every box, the first entry waits).
    bool Enqueue(const BoxPtr& target, std::span<const uint8_t> bytes, int total = 0, int index = -1,
                 int delayBeforeMs = 0);
    // Queues one frame for `target` ahead of what is pending, for what must reach the box at once
    // (the reject of a blocked call must not wait behind the frames a connection starts with).
    // An upgrade transfer's lines stay together: the frame goes after those already queued.
    bool EnqueueFirst(const BoxPtr& target, std::span<const uint8_t> bytes);
    // kind 1 -> A5 83 04 55 to `box`; 2 -> 0x63, 4 -> 0x90, 6 -> 0xAA, 8 -> 0x53, 16 -> 0x31,
    // 18 -> 0x11 (hang up), 19 -> 0x15 (answer), 20 -> 0xB0, to every box; others send nothing.
    void SendCommand(int kind, const BoxPtr& box = nullptr);
    // Fixed line (viaPhone false): the first box. Through the phone: the last box with an app or
    // phone link; with none, the notice "请手机连接到Tovrilka拨号器，再通过手机拨号。" and null.
    // delayBeforeMs spaces the frame on the wire after what is queued before it.
    BoxPtr SendToPhoneBox(bool viaPhone, std::span<const uint8_t> bytes, int delayBeforeMs = 0);
    // SMS text to the first box with the app link, in 5-unit chunks, kind non-zero for a
    // recipient's number and zero for the body; the chunks go out 100 ms apart. With no such box:
    // the notice "请用手机版Tovrilka拨号软件连接到拨号盒再发送短信。". False when nothing was queued.
    bool SendSmsToPhone(int kind, std::u16string_view text);
    // kind 9: outside-line prefix (0x50), kind 3: local area code (0x60). Text is UTF-8, at most
    // 10 bytes (11 or more sends nothing); empty text sends A5 code 05 00 55. For every box.
    void SetBoxString(int kind, const std::string& utf8);

    // ---- firmware upgrade (UI thread) ----
    // "开始升级": ends whatever upgrade an earlier attempt left behind (a transfer cut off by a box
    // that reset never reports its end), checks the file (a line longer than 64 bytes, or no
    // file, refuses it with a status text and sends nothing), then queues A5 B2 04 55 for every
    // box and remembers the path.
    bool BeginUpgrade(const std::string& path);
    const std::u16string& FirmwareVersion() const { return firmwareVersion_; }
    bool Upgrading() const { return upgrading_; }

    // Starts watching for boxes and runs the first rescan (window initialisation).
    void StartDiscovery();
    // Stops the send thread and every box. The owner calls it before what its BoxEvents use goes
    // away (the destructor calls it too; a second call does nothing).
    void StopDevices();
    // The support number shown when an upgrade fails.
    void SetSupportPhone(std::u16string phone) { supportPhone_ = std::move(phone); }

  private:
    struct Entry {
        BoxPtr target;
        int total = 0;
        int index = -1;
        int delayBeforeMs = 0;
        std::vector<uint8_t> data;
    };

    // Reader side: hands a message to the UI thread and waits until it was handled.
    bool DeliverFromReader(DeviceMessage msg);
    void HandleDeviceMessage(const DeviceMessage& msg);
    void HandleFrame(const BoxPtr& box, std::span<const uint8_t> frame);
    void OnHello(const BoxPtr& box, int status);
    void SendImage();
    void UpgradeFailed();
    void EndUpgradeFailed();  // the flag cleared, the failure text shown
    void UpgradeSucceeded();
    void SendLoop();
    bool IsListed(const BoxPtr& box) const;

    MessageLoop& loop_;
    std::unique_ptr<BoxDiscovery> discovery_;
    BoxEvents& events_;

    // The box list: changed on the UI thread under boxesMutex_; the UI thread reads it freely,
    // other threads through BoxesSnapshot().
    std::vector<BoxPtr> boxes_;
    mutable std::mutex boxesMutex_;
    std::mutex scanMutex_;  // held for a whole rescan; never together with queueMutex_
    int helloCounter_ = 0;

    // The send queue: queueMutex_ guards queue_, paused_ and stopping_.
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<Entry> queue_;
    bool paused_ = false;
    bool stopping_ = false;
    std::thread sendThread_;

    // Upgrade state (UI thread).
    std::string upgradeFile_;
    bool upgrading_ = false;
    std::u16string firmwareVersion_;
    std::u16string supportPhone_ = u"400-000-0000";
};

}  // namespace tvk
