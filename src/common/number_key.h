#pragma once
// The comparable form of a phone number. People write one number in many ways ("138 0013 8000",
// "+86 138-0013-8000", "008613800138000", "(010) 6552 9988", "+86 10 65529988"); lists, the
// contact book and the do-not-call list compare numbers by this key so every written form of a
// number finds the others. The key is for comparing only: what is shown or dialled stays as the
// user wrote it.
#include <string>
#include <string_view>

namespace tvk {

// The country the program's lines are in, without "+" (China by default).
inline constexpr std::u16string_view kHomeCountryCode = u"86";

// The key of `number`:
//  - separators go: blanks (also the ideographic blank), tabs, "-", ".", "/", and round or
//    square brackets; full-width digits and "＋" count as their ASCII forms;
//  - "00" before a country code is the same as "+";
//  - a number of the home country loses its country code and then its trunk "0", so it is keyed
//    by its national significant number: "+8613800138000", "008613800138000", "8613800138000"
//    (a bare "86" only before a mobile number) and "013800138000" all give "13800138000", and
//    "010 6552 9988", "+86 10 6552 9988" and "0086-10-65529988" all give "1065529988";
//  - a number of another country keeps its "+" and country code ("+250788123456"); it equals a
//    national form only when `homeCountryCode` is that country ("0788123456" with "250");
//  - any other character (letters, "*", "#") is kept, so such numbers only equal themselves.
std::u16string NumberKey(std::u16string_view number, std::u16string_view homeCountryCode = kHomeCountryCode);

// Whether two written numbers are the same number.
bool SameNumber(std::u16string_view a, std::u16string_view b,
                std::u16string_view homeCountryCode = kHomeCountryCode);

// Whether a key can be dialled at all: 3 to 20 digits after an optional leading "+", nothing else.
// (Service numbers such as "95588" or "10086" are short but dialable; "abc" or "" are not.)
bool IsDialableKey(std::u16string_view key);

// Whether a key of the home country China is a mobile number (11 digits starting 13–19).
bool IsChineseMobileKey(std::u16string_view key);

}  // namespace tvk
