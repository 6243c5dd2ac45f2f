#pragma once
// Cuts the byte stream of serial port A into frames. A frame starts with 0xA5 (or 0xA6) and ends
// with the first 0x55 from its fourth byte on; the length byte is not trusted for cutting. A start
// byte inside a frame is data. Bytes between frames are dropped, and a frame that reaches 63 bytes
// without its end is dropped whole (the box never sends longer ones), after which the next start
// byte begins afresh.
//
//   00 A5 82 05 03 55  -> A5 82 05 03 55
//   A5 30 55 ...       -> nothing yet: a 0x55 in the third byte is data
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tvk {

class FrameCutter {
  public:
    static constexpr size_t kMaxFrame = 63;

    // Feeds bytes as they arrived; returns the frames they completed, in order.
    std::vector<std::vector<uint8_t>> Feed(std::span<const uint8_t> bytes);
    // Bytes of the frame begun but not yet ended (0 when between frames).
    size_t Pending() const { return pos_; }
    void Reset() { pos_ = 0; }

  private:
    std::array<uint8_t, 2048> buf_{};
    size_t pos_ = 0;  // 0: between frames; else the number of bytes held
};

}  // namespace tvk
