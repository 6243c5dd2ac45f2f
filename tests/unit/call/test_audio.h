#pragma once
// Audio as the dialer boxes deliver it, and MP3 files decoded back with libmpg123, for the
// recording and playback tests.
#include <mpg123.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace tvk::test {

// Peak sample values of the tones below once converted to 16 bits.
inline constexpr double kSerialToneAmplitude = 0.5 * 127 * 256;
inline constexpr double kHidToneAmplitude = 0.5 * 28000;

// A sine tone as a serial box streams it: 8-bit unsigned, 128 is the zero line.
inline std::vector<uint8_t> SerialTone(double seconds, int rate, double hz, double amplitude = 0.5) {
    const auto n = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        bytes[i] = static_cast<uint8_t>(std::lround(128 + 127 * v));
    }
    return bytes;
}

// A sine tone as an HID box's sound input captures it: 16-bit little-endian with the zero line
// at 0x1000.
inline std::vector<uint8_t> HidTone(double seconds, int rate, double hz, double amplitude = 0.5) {
    const auto n = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<uint8_t> bytes(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        const auto raw = static_cast<uint16_t>(std::lround(v * 28000) + 0x1000);
        bytes[2 * i] = static_cast<uint8_t>(raw & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(raw >> 8);
    }
    return bytes;
}

struct DecodedMp3 {
    bool ok = false;
    std::string error;
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved when channels > 1

    double Seconds() const { return rate > 0 && channels > 0 ? double(samples.size()) / channels / rate : 0; }
};

inline DecodedMp3 DecodeMp3(const std::string& path) {
    DecodedMp3 out;
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (mh == nullptr) {
        out.error = mpg123_plain_strerror(err);
        return out;
    }
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    int encoding = 0;
    if (mpg123_open(mh, path.c_str()) != MPG123_OK ||
        mpg123_getformat(mh, &out.rate, &out.channels, &encoding) != MPG123_OK) {
        out.error = mpg123_strerror(mh);
        mpg123_delete(mh);
        return out;
    }
    // Keep the file's format, as 16-bit samples.
    mpg123_format_none(mh);
    mpg123_format(mh, out.rate, out.channels, MPG123_ENC_SIGNED_16);
    std::vector<unsigned char> chunk(mpg123_outblock(mh));
    for (;;) {
        size_t got = 0;
        const int r = mpg123_read(mh, chunk.data(), chunk.size(), &got);
        const auto* s = reinterpret_cast<const int16_t*>(chunk.data());
        out.samples.insert(out.samples.end(), s, s + got / 2);
        if (r == MPG123_DONE) {
            out.ok = true;
            break;
        }
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            out.error = mpg123_strerror(mh);
            break;
        }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return out;
}

inline double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Amplitude of the `hz` component over [from, to) (a single-bin Fourier sum).
inline double ToneAmplitude(const std::vector<int16_t>& s, size_t from, size_t to, double hz, long rate) {
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / double(rate);
        re += s[i] * std::cos(phase);
        im += s[i] * std::sin(phase);
    }
    return to > from ? 2 * std::hypot(re, im) / double(to - from) : 0;
}

}  // namespace tvk::test
