/*
 * Checks the standard Base64 codec: encoding pads to whole four-character groups, and decoding
 * inverts it for all 256 byte values. Decoding also skips whitespace such as vCard line folding,
 * and returns nullopt for missing or misplaced padding and for characters outside the standard
 * alphabet.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

TEST(Base64, EncodesWithPaddingAndRoundTripsEveryByte) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("M"), "TQ==");
    EXPECT_EQ(Base64Encode("Ma"), "TWE=");
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // Every byte value, including zero and those above 127, must survive the round trip.
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Base64, DecodesFoldedTextAndRefusesWhatIsNotBase64) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"", ""},
        {"TW\r\n Fu\tTQ==", "ManM"},  // a folded vCard value
        {"TWE", std::nullopt},        // padding missing
        {"TW=u", std::nullopt},       // padding inside
        {"TWFu=", std::nullopt},
        {"TW*u", std::nullopt},
        {"TW-u", std::nullopt},  // the URL alphabet is another variant
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Base64Decode(text), bytes) << text;
}

}  // namespace
}  // namespace tvk
