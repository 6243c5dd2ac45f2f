#pragma once
// What other programs may ask to dial. The box takes one byte per dial character, so a number
// from the local API or the management link may hold only the characters a dial string is made
// of: digits, "*", "#", "+", "-" and blanks (the dial flow sends "+86 138-0013-8000" as
// written). Anything else (letters, full-width digits, control characters) would reach the box
// as the low byte of its code and dial something else: such a number is refused with the dial
// flow's wrong-number message.
#include <string_view>

namespace tvk {

inline constexpr const char16_t* kWrongNumberText = u"您拨打的号码低于3位，请输入正确的号码。";

bool IsDialString(std::u16string_view number);

}  // namespace tvk
