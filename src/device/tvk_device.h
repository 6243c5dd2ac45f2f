#pragma once
// CTvkDevice: the connected boxes, the send queue and its thread, discovery, and the device-level
// half of the box protocol. The hub (CMainWndUI) derives from it and overrides the hooks below
// for what the program does with each event.
//
// CONTRACT (the hub relies on these names and meanings; the implementation may add to them):
//
// Threads and locks
//  - Rescan, frame handling and every hook run on the UI thread (MessageLoop). Reader threads
//    hand each frame/audio block to the UI thread with MessageLoop::send and wait.
//  - The send thread sleeps on a condition variable until an entry is due; idle costs nothing.
//  - queueMutex_ guards the queue and the pause flag; scanMutex_ guards a rescan; never both.
//  - The box list is changed on the UI thread only; other threads read BoxesSnapshot().
//
// Queue entries may carry a pause before they are written ("delayBeforeMs"): the start-up burst
// after a hello (five frames 50 ms apart) and SMS chunks (100 ms apart) are spaced on the wire by
// the send thread, so the UI thread never sleeps.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/device_box.h"

namespace tvk {

class MessageLoop;

// A frame or audio block from a reader, handed to the UI thread by value.
struct DeviceMessage {
    static constexpr int kFrame = 257;
    static constexpr int kAudio = 258;
    int code = 0;
    std::shared_ptr<CDeviceBox> box;
    std::vector<uint8_t> data;
};

using BoxPtr = std::shared_ptr<CDeviceBox>;

class CTvkDevice {
public:
    virtual ~CTvkDevice();

    // ---- box list and discovery (UI thread) ----
    // Brings the box list in step with the system: serial scan, then HID scan; boxes no longer
    // present are stopped and dropped; OnDevicePresence(any) afterwards.
    void Rescan();
    const std::vector<BoxPtr>& Boxes() const;          // UI thread
    std::vector<BoxPtr> BoxesSnapshot() const;         // any thread
    bool AnyBox() const;                               // any thread
    bool AnyAppLink() const;                           // any thread: some box has status bit 0
    bool AnyPhoneLink() const;                         // any thread: some box has status bit 2

    // ---- sending (any thread) ----
    // Queues one frame for `target`, or for every box in list order when target is null. False
    // (nothing queued) when no box is connected or the frame is longer than 128 bytes. index 0
    // empties the queue first (an upgrade transfer discards what is pending).
    bool Enqueue(const BoxPtr& target, std::span<const uint8_t> bytes, int total = 0, int index = -1,
                 int delayBeforeMs = 0);
    // kind 1 -> A5 83 04 55 to `box`; 2 -> 0x63, 4 -> 0x90, 6 -> 0xAA, 8 -> 0x53, 16 -> 0x31,
    // 18 -> 0x11 (hang up), 19 -> 0x15 (answer), 20 -> 0xB0, to every box; others send nothing.
    void SendCommand(int kind, const BoxPtr& box = nullptr);
    // Fixed line (viaPhone false): the first box. Through the phone: the last box with an app or
    // phone link; with none, OnDeviceNotice("请手机连接到Tovrilka拨号器，再通过手机拨号。") and null.
    BoxPtr SendToPhoneBox(bool viaPhone, std::span<const uint8_t> bytes);
    // SMS text to the first box with the app link, in 5-unit chunks ("%04x" per unit), kind
    // non-zero for a recipient's number and zero for the body; chunks 100 ms apart on the wire.
    // With no such box: OnDeviceNotice("请用手机版Tovrilka拨号软件连接到拨号盒再发送短信。").
    void SendSmsToPhone(int kind, std::u16string_view text);
    // kind 9: outside-line prefix (0x50), kind 3: local area code (0x60). Text is UTF-8, at most
    // 10 bytes (11 or more sends nothing); empty text sends A5 code 05 00 55. For every box.
    void SetBoxString(int kind, const std::string& utf8);

    // ---- firmware upgrade (UI thread) ----
    // Refuses (false, with a notice) a file with a line longer than 64 bytes before sending
    // anything; otherwise queues A5 B2 04 55 for every box and remembers the path.
    bool BeginUpgrade(const std::string& path);
    const std::u16string& FirmwareVersion() const;

protected:
    CTvkDevice(MessageLoop& loop /*, the enumeration layer */);

    // ---- hooks for the hub (UI thread). Defaults log the event. ----
    virtual void OnDevicePresence(bool anyBox);                     // after every rescan and hello
    virtual void OnDeviceNotice(const std::u16string& text);        // a message for the user
    virtual void OnIncomingCallEvent(const BoxPtr& box, const std::u16string& number, bool fromPhone);
    virtual void OnMissedCallEvent(const std::u16string& number);   // 14 < LEN < 32
    virtual void OnHangUpEvent(const BoxPtr& box);                  // 0x14, 0x19
    virtual void OnOffHookEvent(const BoxPtr& box);                 // 0x18
    virtual void OnPrefixStored(const std::u16string& digits);      // 0x54 ("" for a single 0)
    virtual void OnAreaCodeStored(const std::u16string& digits);    // 0x64 ("" for one byte)
    virtual void OnAutoRecordReply(bool accepted);                  // 0xA4/0xA6 vs 0xA5/0xA7
    virtual void OnBoxAutoRecord(bool on);                          // 0xAB / 0xAC
    virtual void OnRecordStartEvent(const BoxPtr& box);             // 0xA0
    virtual void OnRecordStopEvent(const BoxPtr& box);              // 0xA1
    virtual void OnAudioBlock(const BoxPtr& box, std::span<const uint8_t> bytes);  // port B audio
    virtual void OnUpgradeProgress(int percent);                    // posted by the send thread
    virtual void OnUpgradeStatus(const std::u16string& text);       // dialog label or notice
};

}  // namespace tvk
