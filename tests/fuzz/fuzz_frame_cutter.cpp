// The frame cutter faces every byte a serial box (or anything posing as one) sends. Whatever the
// bytes and however they are split into reads: the same frames come out, and each is a frame of
// ours (starts with A5/A6, ends with 55, 4 to 63 bytes).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/frame_cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte seeds the read sizes; the rest is the stream.
    const uint8_t seed = data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);

    tvk::FrameCutter whole;
    const auto expected = whole.Feed(stream);

    tvk::FrameCutter chunked;
    std::vector<std::vector<uint8_t>> got;
    size_t at = 0;
    unsigned step = seed;
    while (at < stream.size()) {
        step = step * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(stream.size() - at, 1 + (step >> 16) % 70);
        for (auto& f : chunked.Feed(stream.subspan(at, n)))
            got.push_back(std::move(f));
        at += n;
    }
    if (got != expected)
        std::abort();
    if (chunked.Pending() != whole.Pending())
        std::abort();
    for (const auto& f : expected) {
        if (f.size() < 4 || f.size() > tvk::FrameCutter::kMaxFrame)
            std::abort();
        if (f.front() != 0xA5 && f.front() != 0xA6)
            std::abort();
        if (f.back() != 0x55)
            std::abort();
        // The first 0x55 from the fourth byte on ends a frame, so none comes before its last.
        for (size_t i = 3; i + 1 < f.size(); ++i) {
            if (f[i] == 0x55)
                std::abort();
        }
    }
    return 0;
}
