#pragma once
// BoxEvents: what the box list (CTvkDevice) tells its owner about the boxes, one call per event of
// the protocol. The owner gives it to CTvkDevice at construction and implements the events it
// acts on (the hub: calls, recordings, settings the box confirmed, upgrades); every default logs
// the event and does nothing else.
//
// Every call comes on the UI thread (the reader threads hand their frames there first); the owner
// keeps the object alive until CTvkDevice::StopDevices returned.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "device/device_box.h"

namespace tvk {

using BoxPtr = std::shared_ptr<CDeviceBox>;

// Where an upgrade status text goes: the upgrade dialog's label when it is open, and otherwise
// a notice of the main window or nothing.
enum class UpgradeStatusTarget { kDialogOnly, kDialogOrNotice, kNotice };

class BoxEvents {
  public:
    virtual ~BoxEvents() = default;

    virtual void OnDevicePresence(bool anyBox);               // after every rescan and hello
    virtual void OnBoxGone(const BoxPtr& box);                // a rescan dropped it (before Stop)
    virtual void OnDeviceNotice(const std::u16string& text);  // a message for the user
    virtual void OnIncomingCallEvent(const BoxPtr& box, const std::u16string& number, bool fromPhone);
    virtual void OnMissedCallEvent(const std::u16string& number);
    virtual void OnHangUpEvent(const BoxPtr& box);                                 // 0x14, 0x19
    virtual void OnOffHookEvent(const BoxPtr& box);                                // 0x18
    virtual void OnPrefixStored(const std::u16string& digits);                     // 0x54 ("" for a single 0)
    virtual void OnAreaCodeStored(const std::u16string& digits);                   // 0x64 ("" for one byte)
    virtual void OnAutoRecordReply(bool accepted);                                 // 0xA4/0xA6 vs 0xA5/0xA7
    virtual void OnBoxAutoRecord(bool on);                                         // 0xAB / 0xAC
    virtual void OnRecordStartEvent(const BoxPtr& box);                            // 0xA0
    virtual void OnRecordStopEvent(const BoxPtr& box);                             // 0xA1
    virtual void OnAudioBlock(const BoxPtr& box, std::span<const uint8_t> bytes);  // port B audio
    virtual void OnFirmwareVersion(const std::u16string& version);                 // 0x91
    virtual void OnUpgradeProgress(int percent);  // each upgrade line written
    virtual void OnUpgradeStatus(const std::u16string& text, UpgradeStatusTarget target);
};

}  // namespace tvk
