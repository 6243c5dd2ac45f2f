#pragma once
// The box protocol: building the frames the program sends and decoding the frames it receives.
// Pure functions; CTvkDevice queues and acts on them.
//
// Short frame: A5 code LEN payload 55, LEN counting every byte. Phone frames start with A6.
// Digits received from the box are one per byte in the low four bits, printed with "%d" (so a
// byte 0x0B reads as "11"). Dial strings go out one byte per character (the low byte of each
// UTF-16 unit).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tvk {

inline constexpr uint8_t kFrameStart = 0xA5;
inline constexpr uint8_t kPhoneFrameStart = 0xA6;
inline constexpr uint8_t kFrameEnd = 0x55;

// Command codes the program sends.
enum BoxCommand : uint8_t {
    kCmdHangUp = 0x11,
    kCmdAnswer = 0x15,
    kCmdQuery31 = 0x31,
    kCmdSetPrefix = 0x50,
    kCmdAck53 = 0x53,
    kCmdSetAreaCode = 0x60,
    kCmdAck63 = 0x63,
    kCmdHelloAck = 0x83,
    kCmdQuery90 = 0x90,
    kCmdRecordStart = 0xA0,
    kCmdRecordStop = 0xA1,
    kCmdAutoRecordOn = 0xA2,
    kCmdAutoRecordOff = 0xA3,
    kCmdQueryAA = 0xAA,
    kCmdLeaveUpgrade = 0xB0,
    kCmdEnterUpgrade = 0xB2,
};

// What a received frame means.
struct BoxEvent {
    enum Kind {
        kIgnored,             // unknown code, out-of-range length, or a frame starting with 0x0A
        kHangUp,              // 0x14, 0x19
        kOffHook,             // 0x18
        kIncomingFixed,       // 0x30: text = caller number
        kIncomingPhone,       // 0x34: text = caller number
        kMissed,              // 0x32: text = number
        kAsk51,               // 0x51: answer A5 53 04 55 to every box
        kAsk61,               // 0x61: answer A5 63 04 55 to every box
        kPrefixStored,        // 0x54: text = prefix ("" for a single 0)
        kAreaCodeStored,      // 0x64: text = area code ("" for a single byte)
        kSettingRefused,      // 0x55, 0x65: nothing to do
        kHello,               // 0x82: status = status byte
        kFirmwareVersion,     // 0x91: text = version
        kRecordStart,         // 0xA0
        kRecordStop,          // 0xA1
        kAutoRecordAccepted,  // 0xA4, 0xA6
        kAutoRecordRefused,   // 0xA5, 0xA7
        kBoxAutoRecordOn,     // 0xAB
        kBoxAutoRecordOff,    // 0xAC
        kUpgradeReady,        // 0xB9
        kUpgradeFailed,       // 0xB8
        kUpgradeSucceeded,    // 0xB6
    };
    Kind kind = kIgnored;
    int status = 0;
    std::u16string text;
};

// Decodes one frame as cut by a reader. Never reads past `frame`; a LEN byte larger than the
// frame makes the frame kIgnored.
BoxEvent DecodeFrame(std::span<const uint8_t> frame);

// The digits text of box bytes: each byte AND 0x0F written with "%d".
std::u16string DigitsText(std::span<const uint8_t> bytes);

// A5 code 04 55.
std::vector<uint8_t> ShortCommand(uint8_t code);
// A5 code LEN text 55 for the prefix (0x50) and area code (0x60); an empty text gives
// A5 code 05 00 55. Empty result when the text has 11 bytes or more.
std::vector<uint8_t> BoxStringFrame(uint8_t code, const std::string& utf8);
// Fixed line: A5 FF LEN flag dial 55 with LEN = n + 5, flag 0x31 when the outside-line prefix
// is set, 0x30 otherwise. Empty when the dial string does not fit the 32-byte frame.
std::vector<uint8_t> FixedDialFrame(std::u16string_view dial, bool prefixSet);
// Through the phone: header (A5 FF, A6 03 with an app link, A5 F1 with a phone link), LEN = n + 4,
// the number, 55. Empty when the number does not fit the 32-byte frame.
std::vector<uint8_t> PhoneDialFrame(std::u16string_view number, bool anyAppLink, bool anyPhoneLink);
// The chunks of an SMS text for the phone: 5 UTF-16 units per chunk, each unit as "%04x",
// A6, kind (01 number / 02 body), part (01, or 02 for the last), LEN = hex length + 4, hex.
std::vector<std::vector<uint8_t>> SmsChunks(std::u16string_view text, bool isNumber);

}  // namespace tvk
