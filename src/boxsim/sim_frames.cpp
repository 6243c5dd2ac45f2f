/*
 * Builds the frames the simulated box sends and turns command arguments (numbers, byte values, hex
 * strings) into bytes; CallerIdFrame goes through MakeFrame, so the A5/LEN/55 framing is added in
 * one place.
 */
#include "boxsim/sim_frames.h"

#include <cctype>
#include <charconv>

namespace tvk::boxsim {

std::vector<uint8_t> MakeFrame(uint8_t code, std::span<const uint8_t> payload) {
    // LEN is the payload size plus the four framing bytes: code 82 with the one-byte payload 03
    // gives A5 82 05 03 55.
    std::vector<uint8_t> frame{0xA5, code, static_cast<uint8_t>(payload.size() + 4)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(0x55);
    return frame;
}

Result<std::vector<uint8_t>> NumberDigits(std::string_view number) {
    if (number.empty())
        return Error{"empty number"};
    std::vector<uint8_t> digits;
    for (const char c : number) {
        // Only plain digits pass, so "+86" or "139-1" is an error, not a shortened number.
        if (c < '0' || c > '9')
            return Error{"not a digit in number: " + std::string(number)};
        digits.push_back(static_cast<uint8_t>(c - '0'));
    }
    return digits;
}

std::vector<uint8_t> CallerIdFrame(uint8_t code, std::span<const uint8_t> digits) {
    // The eight 0x00 bytes come first: the digits 01 03 09 give an 11-byte payload and LEN 15.
    std::vector<uint8_t> payload(8, 0x00);
    payload.insert(payload.end(), digits.begin(), digits.end());
    return MakeFrame(code, payload);
}

std::vector<uint8_t> EchoDigits(std::span<const uint8_t> text) {
    std::vector<uint8_t> digits;
    for (const uint8_t c : text) {
        if (c >= '0' && c <= '9')
            digits.push_back(static_cast<uint8_t>(c - '0'));
    }
    if (digits.empty())
        digits.push_back(0x00);
    return digits;
}

std::optional<uint8_t> ParseByte(std::string_view text) {
    int base = 10;
    // The prefix is taken only when something follows it: "0x" alone parses as decimal, stops
    // after the 0 and fails the end check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end || value > 0xFF)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

Result<std::vector<uint8_t>> ParseHex(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return Error{"not a hex digit: " + std::string(1, c)};
        digits.push_back(c);
    }
    if (digits.empty() || digits.size() % 2 != 0)
        return Error{"hex bytes need two digits each"};
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        unsigned v = 0;
        // Every pair already passed isxdigit, so this parse cannot fail; "A5 82" and "A582" give
        // the same two bytes.
        std::from_chars(digits.data() + i, digits.data() + i + 2, v, 16);
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

}  // namespace tvk::boxsim
