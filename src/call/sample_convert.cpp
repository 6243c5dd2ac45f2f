/*
 * Turns box audio bytes into signed 16-bit samples; AppendSamples picks the conversion by source
 * and ToSamples does the same into a new vector.
 */
#include "call/sample_convert.h"

namespace tvk {

void AppendHidSamples(std::span<const uint8_t> bytes, std::vector<int16_t>& out) {
    // (size + 1) / 2 counts an odd last byte as a sample of its own.
    out.reserve(out.size() + (bytes.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned lo = bytes[i];
        const unsigned hi = i + 1 < bytes.size() ? bytes[i + 1] : 0u;
        // Unsigned arithmetic so the wrap below 0 is defined; the cast keeps the low 16 bits.
        const auto raw = static_cast<uint16_t>((lo | (hi << 8)) - 0x1000u);
        out.push_back(static_cast<int16_t>(raw));
    }
}

void AppendSerialSamples(std::span<const uint8_t> bytes, std::vector<int16_t>& out) {
    out.reserve(out.size() + bytes.size());
    for (const uint8_t b : bytes)
        out.push_back(static_cast<int16_t>((static_cast<int>(b) - 128) * 256));
}

void AppendSamples(std::span<const uint8_t> bytes, int source, std::vector<int16_t>& out) {
    if (source == kHidAudioSource) {
        AppendHidSamples(bytes, out);
    } else {
        AppendSerialSamples(bytes, out);
    }
}

std::vector<int16_t> ToSamples(std::span<const uint8_t> bytes, int source) {
    std::vector<int16_t> out;
    AppendSamples(bytes, source, out);
    return out;
}

}  // namespace tvk
