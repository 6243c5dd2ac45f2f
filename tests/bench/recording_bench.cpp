// Encoding speed of call recordings: 60 s of speech-like audio per source, fed to Mp3Recorder in
// the blocks the boxes deliver (62 bytes from serial boxes, 2048 bytes from HID capture) and
// written to a file. "realtime_x" is seconds of audio encoded per second of CPU time.
//
// With TVK_BENCH_WAV_DIR set, the same audio (as the 16-bit samples the encoder receives) is
// also written there as serial16k.wav and hid22k.wav, to time the lame command-line encoder on it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "call/mp3_recorder.h"
#include "call/sample_convert.h"

namespace {

constexpr double kSeconds = 60;

// A voice-like signal: a gliding pitch with harmonics, syllable-rate loudness changes, pauses
// and a little line noise. A pure tone would flatter the encoder.
std::vector<double> Voice(int rate) {
    std::mt19937 rng(20240601);
    std::normal_distribution<double> noise(0, 0.01);
    const auto n = static_cast<size_t>(kSeconds * rate);
    std::vector<double> v(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = 140 + 40 * std::sin(2 * std::numbers::pi * 0.7 * t);
        phase += 2 * std::numbers::pi * pitch / rate;
        const double syllables = std::max(0.0, std::sin(2 * std::numbers::pi * 4 * t));
        const double talking = std::fmod(t, 6.0) < 4.5 ? 1.0 : 0.0;  // pauses between sentences
        double s = 0;
        for (int h = 1; h <= 8; ++h)
            s += std::sin(h * phase) / h;
        v[i] = 0.25 * s * syllables * talking + noise(rng);
    }
    return v;
}

std::vector<uint8_t> SerialAudio() {
    std::vector<uint8_t> bytes;
    for (const double x : Voice(tvk::kSerialSampleRate))
        bytes.push_back(static_cast<uint8_t>(std::clamp(std::lround(128 + 127 * x), 0L, 255L)));
    return bytes;
}

std::vector<uint8_t> HidAudio() {
    std::vector<uint8_t> bytes;
    for (const double x : Voice(tvk::kHidSampleRate)) {
        const auto raw = static_cast<uint16_t>(std::clamp(std::lround(28000 * x), -32768L, 32767L) + 0x1000);
        bytes.push_back(static_cast<uint8_t>(raw & 0xFF));
        bytes.push_back(static_cast<uint8_t>(raw >> 8));
    }
    return bytes;
}

std::filesystem::path BenchFolder() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("tvk_recording_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void Encode(benchmark::State& state, const std::vector<uint8_t>& audio, int source, size_t block) {
    const std::span<const uint8_t> all(audio);
    for (auto _ : state) {
        tvk::Mp3Recorder rec;
        if (!rec.Open(BenchFolder().string(), 1482887107, u"13912345678", tvk::SampleRateOfSource(source))) {
            state.SkipWithError("cannot create the recording file");
            return;
        }
        for (size_t at = 0; at < all.size(); at += block)
            rec.Write(all.subspan(at, std::min(block, all.size() - at)), source);
        rec.Close();
        state.PauseTiming();
        state.counters["mp3_kbit_s"] =
            static_cast<double>(std::filesystem::file_size(rec.Path())) * 8 / 1000 / kSeconds;
        std::filesystem::remove(rec.Path());
        state.ResumeTiming();
    }
    state.counters["realtime_x"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordSerial16k(benchmark::State& state) {
    static const std::vector<uint8_t> audio = SerialAudio();
    Encode(state, audio, 2, 62);
}
BENCHMARK(BM_RecordSerial16k)->Unit(benchmark::kMillisecond);

void BM_RecordHid22k(benchmark::State& state) {
    static const std::vector<uint8_t> audio = HidAudio();
    Encode(state, audio, tvk::kHidAudioSource, 2048);
}
BENCHMARK(BM_RecordHid22k)->Unit(benchmark::kMillisecond);

// Conversion alone, for comparison with the encoder's share.
void BM_ConvertHid22k(benchmark::State& state) {
    static const std::vector<uint8_t> audio = HidAudio();
    std::vector<int16_t> samples;
    for (auto _ : state) {
        samples.clear();
        tvk::AppendSamples(audio, tvk::kHidAudioSource, samples);
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["realtime_x"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertHid22k)->Unit(benchmark::kMicrosecond);

void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* wavDir = std::getenv("TVK_BENCH_WAV_DIR")) {
        WriteWav(std::filesystem::path(wavDir) / "serial16k.wav", tvk::ToSamples(SerialAudio(), 2),
                 tvk::kSerialSampleRate);
        WriteWav(std::filesystem::path(wavDir) / "hid22k.wav",
                 tvk::ToSamples(HidAudio(), tvk::kHidAudioSource), tvk::kHidSampleRate);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(BenchFolder());
    return 0;
}
