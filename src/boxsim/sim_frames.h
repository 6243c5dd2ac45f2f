#pragma once
// The frames the simulated box sends, built from command arguments. Every frame is
// A5 CODE LEN payload 55, LEN counting the whole frame.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tvk::boxsim {

std::vector<uint8_t> MakeFrame(uint8_t code, std::span<const uint8_t> payload = {});

// A number as the box sends it: one byte per digit, the digit's value (0x00-0x09).
Result<std::vector<uint8_t>> NumberDigits(std::string_view number);

// A fixed-line caller ID (0x30) or missed call (0x32): 8 filler bytes, then the digits.
std::vector<uint8_t> CallerIdFrame(uint8_t code, std::span<const uint8_t> digits);

// The digits of a text the program asked the box to store (outside-line prefix, area code), as
// the box echoes them: a digit character becomes its value; a text without digits is one 0x00.
std::vector<uint8_t> EchoDigits(std::span<const uint8_t> text);

// "255", "0x1F"; nothing for anything outside 0-255.
std::optional<uint8_t> ParseByte(std::string_view text);

// "A5 82 05 03 55" or "A5820503 55"; an error for odd digit counts or non-hex characters.
Result<std::vector<uint8_t>> ParseHex(std::string_view text);

}  // namespace tvk::boxsim
