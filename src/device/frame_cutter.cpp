/*
 * A byte-at-a-time state machine. pos_ at 0 waits for a start byte; later bytes pile up until a
 * 0x55 at index 3 or beyond closes the frame. Going past 62 held bytes discards it. pos_ carries a
 * half-read frame across Feed calls.
 */
#include "device/frame_cutter.h"

namespace tvk {

std::vector<std::vector<uint8_t>> FrameCutter::Feed(std::span<const uint8_t> bytes) {
    std::vector<std::vector<uint8_t>> frames;
    for (const uint8_t c : bytes) {
        if (pos_ == 0) {
            if (c == 0xA5 || c == 0xA6) {
                buf_[0] = c;
                pos_ = 1;
            }
        } else if (c == 0x55 && pos_ > 2) {
            buf_[pos_] = c;
            frames.emplace_back(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_ + 1));
            pos_ = 0;
        } else if (pos_ <= kMaxFrame - 2) {
            buf_[pos_++] = c;
        } else {
            pos_ = 0;  // 63rd byte and still no end: not a frame of ours
        }
    }
    return frames;
}

}  // namespace tvk
