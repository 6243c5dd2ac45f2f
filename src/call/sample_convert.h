#pragma once
// Turns the bytes a dialer box delivers into the 16-bit samples the MP3 encoder takes.
//
// HID boxes (audio source 3) put the call on the PC's sound input: 16-bit little-endian mono at
// 22050 Hz whose zero line sits at 0x1000, so 0x1000 is taken off every sample (wrapping at 16
// bits, as the box's own arithmetic does). Serial boxes (any other source) stream 8-bit unsigned
// mono at 16000 Hz over their second port.
#include <cstdint>
#include <span>
#include <vector>

namespace tvk {

inline constexpr int kHidAudioSource = 3;
inline constexpr int kHidSampleRate = 22050;
inline constexpr int kSerialSampleRate = 16000;

// The input sample rate the encoder needs for audio of this source.
constexpr int SampleRateOfSource(int source) {
    return source == kHidAudioSource ? kHidSampleRate : kSerialSampleRate;
}

// Source 3: one sample per byte pair, (lo | hi << 8) - 0x1000 wrapped to 16 bits; an odd last
// byte is a sample whose high byte is 0.
void AppendHidSamples(std::span<const uint8_t> bytes, std::vector<int16_t>& out);
// Other sources: one sample per byte, (b - 128) * 256.
void AppendSerialSamples(std::span<const uint8_t> bytes, std::vector<int16_t>& out);

// Picks the conversion by source and appends to `out`.
void AppendSamples(std::span<const uint8_t> bytes, int source, std::vector<int16_t>& out);
std::vector<int16_t> ToSamples(std::span<const uint8_t> bytes, int source);

}  // namespace tvk
