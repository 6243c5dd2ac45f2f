// Every byte the box (or a faulty cable) sends goes through the frame cutter and the event
// decoder. Whatever arrives: no crash, no read past a frame, and digit texts only of digits.
#include <cstdint>
#include <cstdlib>

#include "device/box_protocol.h"
#include "device/frame_cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Decode the input itself as one frame (HID reports arrive already cut) ...
    const tvk::BoxEvent whole = tvk::DecodeFrame({data, size});
    (void)whole;
    // ... and as a serial stream.
    tvk::FrameCutter cutter;
    for (const auto& frame : cutter.Feed({data, size})) {
        const tvk::BoxEvent e = tvk::DecodeFrame(frame);
        const bool digits = e.kind == tvk::BoxEvent::kIncomingFixed ||
                            e.kind == tvk::BoxEvent::kIncomingPhone || e.kind == tvk::BoxEvent::kMissed ||
                            e.kind == tvk::BoxEvent::kPrefixStored ||
                            e.kind == tvk::BoxEvent::kAreaCodeStored;
        if (digits) {
            for (char16_t c : e.text) {
                if (c < u'0' || c > u'9')
                    std::abort();
            }
        }
        if (e.kind == tvk::BoxEvent::kFirmwareVersion && e.text.size() > 19)
            std::abort();
    }
    return 0;
}
