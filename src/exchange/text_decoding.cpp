/*
 * Turns the raw bytes of contact files into UTF-16. DecodeContactText guesses the encoding of a
 * whole file and reports which one it took. DecodeCharset decodes a single vCard value in the
 * charset it declares.
 */
#include "exchange/text_decoding.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace tvk {
namespace {

std::u16string Utf16Bytes(std::string_view bytes, bool littleEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Takes two bytes per code unit, in the order the BOM gave; a trailing odd byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        text.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return text;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
    return u;
}

}  // namespace

const char* EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kUtf8:
            return "utf-8";
        case TextEncoding::kUtf8Bom:
            return "utf-8-bom";
        case TextEncoding::kUtf16:
            return "utf-16";
        case TextEncoding::kGbk:
            return "gbk";
    }
    return "";
}

Result<DecodedText> DecodeContactText(std::string_view bytes) {
    // After a UTF-8 BOM, invalid bytes make the call fail instead of falling back to GBK.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        auto text = Utf8ToUtf16(bytes.substr(3));
        if (!text)
            return Error{"the file says it is UTF-8 but is not: " + text.error()};
        return DecodedText{std::move(*text), TextEncoding::kUtf8Bom};
    }
    // FF FE marks little-endian and FE FF big-endian; UTF-16 input is never rejected.
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
        return DecodedText{Utf16Bytes(bytes.substr(2), bytes[0] == '\xFF'), TextEncoding::kUtf16};
    // UTF-8 is tried before GBK, so plain ASCII text reports utf-8.
    if (auto text = Utf8ToUtf16(bytes))
        return DecodedText{std::move(*text), TextEncoding::kUtf8};
    auto gbk = GbkToUtf16(bytes);
    if (!gbk)
        return Error{"the file is neither UTF-8 nor GBK text"};
    return DecodedText{std::move(*gbk), TextEncoding::kGbk};
}

std::u16string DecodeCharset(std::string_view bytes, std::string_view charset) {
    const std::string name = Upper(charset);
    if (name == "GBK" || name == "GB2312" || name == "GB18030" || name == "CP936") {
        // When a GBK-family charset's bytes do not decode as GBK, they fall through to lossy
        // UTF-8, as any other charset name does.
        if (auto text = GbkToUtf16(bytes))
            return std::move(*text);
    }
    return Utf8ToUtf16Lossy(bytes);
}

}  // namespace tvk
