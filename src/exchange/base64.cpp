/*
 * Encodes bytes as padded base64 and decodes it back. The decoder also takes the url-safe '-' and
 * '_' and skips whitespace.
 */
#include "exchange/base64.h"

namespace tvk {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

}  // namespace

std::string Base64Text(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Each group of up to three bytes becomes four characters, with '=' for the missing bytes; the
    // single byte 0xFF gives "/w==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += n > 1 ? kAlphabet[v >> 6 & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::optional<std::string> Base64Bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // Everything from the first '=' on is ignored.
        if (c == '=')
            break;
        const int d = ValueOf(c);
        if (d < 0)
            return std::nullopt;
        v = v << 6 | static_cast<unsigned>(d);
        bits += 6;
        // Every 8 collected bits give one byte. For "/w", the values 63 and 48 make 12 bits, which
        // give the byte 0xFF, and the 4 bits left over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(v >> bits & 0xFF);
        }
    }
    return out;
}

}  // namespace tvk
