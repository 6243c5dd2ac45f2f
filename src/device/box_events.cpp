/*
 * Default BoxEvents handlers. Each event that carries information is written to the log through
 * spdlog, with UTF-16 texts converted by U8. OnBoxGone and OnAudioBlock do nothing, so audio
 * blocks, which arrive continuously during a call, produce no log lines. Owners override only the
 * events they act on.
 */
#include "device/box_events.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

// Logged at debug level because presence is reported after every rescan and hello, not only when
// it changes.
void BoxEvents::OnDevicePresence(bool anyBox) {
    spdlog::debug("Box connected: {}", anyBox);
}
void BoxEvents::OnBoxGone(const BoxPtr&) {}
void BoxEvents::OnDeviceNotice(const std::u16string& text) {
    spdlog::info("{}", U8(text));
}
void BoxEvents::OnIncomingCallEvent(const BoxPtr&, const std::u16string& number, bool fromPhone) {
    spdlog::info("Incoming call from {} ({})", U8(number), fromPhone ? "phone" : "fixed line");
}
void BoxEvents::OnMissedCallEvent(const std::u16string& number) {
    spdlog::info("Missed call from {}", U8(number));
}
void BoxEvents::OnHangUpEvent(const BoxPtr&) {
    spdlog::info("Hang-up");
}
void BoxEvents::OnOffHookEvent(const BoxPtr&) {
    spdlog::info("Off-hook");
}
void BoxEvents::OnPrefixStored(const std::u16string& digits) {
    spdlog::info("Prefix stored: {}", U8(digits));
}
void BoxEvents::OnAreaCodeStored(const std::u16string& digits) {
    spdlog::info("Area code stored: {}", U8(digits));
}
void BoxEvents::OnAutoRecordReply(bool accepted) {
    spdlog::info("Auto-record change accepted: {}", accepted);
}
void BoxEvents::OnBoxAutoRecord(bool on) {
    spdlog::info("Box auto-record: {}", on);
}
void BoxEvents::OnRecordStartEvent(const BoxPtr&) {
    spdlog::info("Recording start");
}
void BoxEvents::OnRecordStopEvent(const BoxPtr&) {
    spdlog::info("Recording stop");
}
void BoxEvents::OnAudioBlock(const BoxPtr&, std::span<const uint8_t>) {}
void BoxEvents::OnFirmwareVersion(const std::u16string& version) {
    spdlog::info("Firmware {}", U8(version));
}
void BoxEvents::OnUpgradeProgress(int percent) {
    // Logged once per upgrade line written, so a full upgrade produces one line per step of
    // progress.
    spdlog::info("固件升级中:{}%", percent);
}
void BoxEvents::OnUpgradeStatus(const std::u16string& text, UpgradeStatusTarget) {
    spdlog::info("{}", U8(text));
}

}  // namespace tvk
