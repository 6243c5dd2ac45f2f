/*
 * Makes outside text fit on one log line, and sets up the stderr logger. LogExcerpt walks the text
 * one character at a time. It keeps printable ASCII and well-formed UTF-8, escapes everything
 * else, and stops before a character that would cross maxBytes.
 */
#include "common/log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>

namespace tvk {
namespace {

// The length of the valid UTF-8 sequence at s[i] that is no C1 control, or 0.
size_t PrintableSequence(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    // Lead bytes C0 and C1 fall through to 0, since they could only start overlong forms. F5 and
    // above would go beyond U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    // Example: "é" is C3 A9 and gives 2. C2 85 (U+0085) gives 0, so each of its bytes is escaped.
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0) || (b0 == 0xF0 && b1 < 0x90) ||
        (b0 == 0xF4 && b1 >= 0x90) || (b0 == 0xC2 && b1 < 0xA0)) {
        return 0;  // overlong, a surrogate, beyond U+10FFFF, or a C1 control (U+0080..U+009F)
    }
    return len;
}

}  // namespace

std::string LogExcerpt(std::string_view text, size_t maxBytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t len = c < 0x80 ? 1 : PrintableSequence(text, i);
        // maxBytes counts input bytes, not output; escapes can make the result longer. Example:
        // maxBytes 3 on "abé" (4 bytes) stops after "ab", because "é" would end at byte 4, giving
        // "ab... (4 bytes)".
        if (i + std::max<size_t>(len, 1) > maxBytes)
            break;
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else if (len > 1) {
            out.append(text.substr(i, len));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
        i += std::max<size_t>(len, 1);
    }
    if (i < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

bool InitLogging(std::string_view level) {
    // Reusing a logger already registered as "tvk" lets InitLogging be called more than once.
    auto logger = spdlog::get("tvk");
    if (!logger)
        logger = spdlog::stderr_logger_mt("tvk");
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    spdlog::set_default_logger(logger);
    const auto parsed = spdlog::level::from_str(std::string(level));
    // spdlog's from_str gives off for an unknown name, so off counts as known only when it was
    // asked for by name.
    const bool known = parsed != spdlog::level::off || level == "off";
    spdlog::set_level(known ? parsed : spdlog::level::info);
    // Flushing at trace level flushes after every line.
    logger->flush_on(spdlog::level::trace);
    return known;
}

}  // namespace tvk
