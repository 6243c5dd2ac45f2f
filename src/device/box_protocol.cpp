/*
 * Frame codec for the box. DecodeFrame maps a received frame to a BoxEvent in two passes: first by
 * code alone for events without payload, then, using the LEN byte, for events that carry digits, a
 * status byte or a version text. Each code has its own accepted LEN range. The builders produce
 * outgoing byte vectors and return an empty vector when the payload does not fit.
 */
#include "device/box_protocol.h"

#include <cstdio>

#include "common/text.h"

namespace tvk {
namespace {

// The dial frames are built in a 32-byte buffer on the box's side.
constexpr size_t kDialFrameCapacity = 32;

// Builds an event; text and status default to empty and 0 for events that carry neither.
BoxEvent Event(BoxEvent::Kind kind, std::u16string text = {}, int status = 0) {
    BoxEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.status = status;
    return e;
}

}  // namespace

std::u16string DigitsText(std::span<const uint8_t> bytes) {
    std::u16string out;
    // Only the low four bits count, and ToU16 writes them as a decimal number. Example: bytes 0x31
    // 0x32 give "12"; a byte 0x0B gives "11".
    for (uint8_t b : bytes)
        out += ToU16(b & 0x0F);
    return out;
}

BoxEvent DecodeFrame(std::span<const uint8_t> frame) {
    // Frames too short to hold a code, and frames starting with 0x0A, are ignored before the code
    // is read.
    if (frame.size() < 2 || frame[0] == 0x0A)
        return {};
    const uint8_t code = frame[1];
    // Events without payload only need their code.
    switch (code) {
        case 0x14:
        case 0x19:
            return Event(BoxEvent::kHangUp);
        case 0x18:
            return Event(BoxEvent::kOffHook);
        case 0x51:
            return Event(BoxEvent::kAsk51);
        case 0x61:
            return Event(BoxEvent::kAsk61);
        case 0x55:
        case 0x65:
            return Event(BoxEvent::kSettingRefused);
        case 0xA0:
            return Event(BoxEvent::kRecordStart);
        case 0xA1:
            return Event(BoxEvent::kRecordStop);
        case 0xA4:
        case 0xA6:
            return Event(BoxEvent::kAutoRecordAccepted);
        case 0xA5:
        case 0xA7:
            return Event(BoxEvent::kAutoRecordRefused);
        case 0xAB:
            return Event(BoxEvent::kBoxAutoRecordOn);
        case 0xAC:
            return Event(BoxEvent::kBoxAutoRecordOff);
        case 0xB9:
            return Event(BoxEvent::kUpgradeReady);
        case 0xB8:
            return Event(BoxEvent::kUpgradeFailed);
        case 0xB6:
            return Event(BoxEvent::kUpgradeSucceeded);
        default:
            break;
    }
    // The payload codes below need the LEN byte at index 2.
    if (frame.size() < 3)
        return {};
    const size_t len = frame[2];
    if (len > frame.size())
        return {};  // never read past what arrived
    auto bytes = [&](size_t from, size_t count) { return frame.subspan(from, count); };
    switch (code) {
        case 0x30:
        case 0x34: {
            const bool fixed = code == 0x30;
            // A fixed-line number starts at byte 11 and has LEN-12 digits; a phone number starts
            // at byte 3 and has LEN-4 digits. The signed type makes a small LEN negative instead
            // of wrapping. Example: 0x30 with LEN 20 gives 8 digits from bytes 11 to 18.
            const long n = static_cast<long>(len) - (fixed ? 12 : 4);
            if (!(n > 2 && n < 20))
                return {};
            return Event(fixed ? BoxEvent::kIncomingFixed : BoxEvent::kIncomingPhone,
                         DigitsText(bytes(fixed ? 11 : 3, static_cast<size_t>(n))));
        }
        case 0x32:
            // LEN from 15 to 31 gives 3 to 19 digits from byte 11. Example: LEN 15 gives the 3
            // digits at bytes 11 to 13.
            if (!(len > 14 && len < 32))
                return {};
            return Event(BoxEvent::kMissed, DigitsText(bytes(11, len - 12)));
        case 0x54: {
            if (len < 4)
                return {};
            // LEN-4 prefix digits start at byte 3, at most 5 of them. LEN 4 gives no digits, so
            // the text is also "".
            const size_t n = len - 4;
            if (n > 5)
                return {};
            if (n == 1 && frame[3] == 0)
                return Event(BoxEvent::kPrefixStored);
            return Event(BoxEvent::kPrefixStored, DigitsText(bytes(3, n)));
        }
        case 0x64: {
            if (len < 4)
                return {};
            const size_t n = len - 4;
            // One byte of any value means no area code. Longer codes have no upper bound here; LEN
            // at most the frame size keeps bytes 3 to LEN-2 inside the frame.
            if (n == 1)
                return Event(BoxEvent::kAreaCodeStored);
            return Event(BoxEvent::kAreaCodeStored, DigitsText(bytes(3, n)));
        }
        case 0x82:
            if (len < 5)
                return {};
            // LEN of at least 5, together with LEN at most the frame size, guarantees byte 3
            // exists.
            return Event(BoxEvent::kHello, {}, frame[3]);
        case 0x91: {
            // The payload is 1 to 19 bytes. It is decoded as UTF-8, replacing bad sequences, and
            // then cut to no more UTF-16 units than it had bytes.
            if (len < 5 || len > 23)
                return {};
            const auto payload = bytes(3, len - 4);
            std::u16string text = Utf8ToUtf16Lossy(
                std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
            if (text.size() > len - 4)
                text.resize(len - 4);
            return Event(BoxEvent::kFirmwareVersion, std::move(text));
        }
        default:
            return {};
    }
}

std::vector<uint8_t> ShortCommand(uint8_t code) {
    return {kFrameStart, code, 0x04, kFrameEnd};
}

std::vector<uint8_t> BoxStringFrame(uint8_t code, const std::string& utf8) {
    // At most 10 text bytes, with LEN = size + 4. Example: "0" with code 0x50 gives A5 50 05 30
    // 55.
    if (utf8.size() >= 11)
        return {};
    if (utf8.empty())
        return {kFrameStart, code, 0x05, 0x00, kFrameEnd};
    std::vector<uint8_t> f{kFrameStart, code, static_cast<uint8_t>(utf8.size() + 4)};
    f.insert(f.end(), utf8.begin(), utf8.end());
    f.push_back(kFrameEnd);
    return f;
}

std::vector<uint8_t> FixedDialFrame(std::u16string_view dial, bool prefixSet) {
    // LEN = n + 5 must stay within 32 bytes, so at most 27 characters. Example: "123" with the
    // prefix set gives A5 FF 08 31 31 32 33 55.
    if (dial.size() + 5 > kDialFrameCapacity)
        return {};
    std::vector<uint8_t> f{kFrameStart, 0xFF, static_cast<uint8_t>(dial.size() + 5),
                           static_cast<uint8_t>(prefixSet ? 0x31 : 0x30)};
    // Only the low byte of each UTF-16 unit is sent.
    for (char16_t c : dial)
        f.push_back(static_cast<uint8_t>(c & 0xFF));
    f.push_back(kFrameEnd);
    return f;
}

std::vector<uint8_t> PhoneDialFrame(std::u16string_view number, bool anyAppLink, bool anyPhoneLink) {
    // LEN = n + 4, so at most 28 characters.
    if (number.size() + 4 > kDialFrameCapacity)
        return {};
    // With both links set, the phone link wins and the header is A5 F1. With neither, it is A5 FF.
    uint8_t h0 = kFrameStart, h1 = 0xFF;
    if (anyAppLink)
        h0 = kPhoneFrameStart, h1 = 0x03;
    if (anyPhoneLink)
        h0 = kFrameStart, h1 = 0xF1;  // tested last, so it wins
    std::vector<uint8_t> f{h0, h1, static_cast<uint8_t>(number.size() + 4)};
    for (char16_t c : number)
        f.push_back(static_cast<uint8_t>(c & 0xFF));
    f.push_back(kFrameEnd);
    return f;
}

std::vector<std::vector<uint8_t>> SmsChunks(std::u16string_view text, bool isNumber) {
    std::vector<std::vector<uint8_t>> chunks;
    // Rounds up: 12 units give 3 chunks of 5, 5 and 2 units. Empty text gives no chunks.
    const size_t count = (text.size() + 4) / 5;
    for (size_t c = 0; c < count; ++c) {
        const auto part = text.substr(c * 5, 5);
        std::string hex;
        for (char16_t unit : part) {
            char buf[8];
            // Four lowercase hex digits per UTF-16 unit. The 8-byte buffer holds them plus the
            // terminator.
            std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(unit));
            hex += buf;
        }
        // A full chunk has 20 hex characters, so LEN is 24. The part byte is 02 only on the last
        // chunk; a single-chunk text gets 02.
        std::vector<uint8_t> f{kPhoneFrameStart, static_cast<uint8_t>(isNumber ? 0x01 : 0x02),
                               static_cast<uint8_t>(c + 1 == count ? 0x02 : 0x01),
                               static_cast<uint8_t>(hex.size() + 4)};
        f.insert(f.end(), hex.begin(), hex.end());
        chunks.push_back(std::move(f));
    }
    return chunks;
}

}  // namespace tvk
