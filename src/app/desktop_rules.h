#pragma once
// Small rules of the desktop front end that do not need a screen: what a copied text must look
// like to offer a quick call, the day range of the call-log filter, the proxy port edit, and the
// labels of the menus.
#include <optional>
#include <string>

#include "data/records.h"

namespace tvk {

// A copied text that is a telephone number: digits, with line breaks, blanks, "+", "-" and the
// em dash U+2014 skipped; anything else rejects the text. 3 to 15 digits are accepted.
// "010-6234 5678" -> "01062345678"; "电话:123" -> nothing.
std::optional<std::u16string> ScanCopiedNumber(std::u16string_view text);

// The call-log day filter: from "<y>/<m>/<d> 00:00:00" to the same month's day d+1, with month
// and day padded to two digits so they compare with the stored times as text. Day 31 gives the
// bound "day 32", so the whole 31st is included. Empty when a field is not a number or the day
// is not in the calendar (month 13, day 45, 2月29日 of a year that is not a leap year).
struct DayRange {
    std::u16string from, to;
};
std::optional<DayRange> CallLogDayRange(const std::u16string& year, const std::u16string& month,
                                        const std::u16string& day);

// A port typed into a settings dialog: empty (not set) or a number from 1 to 65535, digits only.
// "9090" and "" pass; "0", "65536", "90a" and "-1" do not.
bool IsPortText(const std::u16string& text);

// The proxy port edit: a text of more than 4 characters that compares above "65535" as text is
// cut to its first 4 characters (70000 -> 7000, 65536 -> 6553, 65535 stays).
std::u16string ClampProxyPortText(const std::u16string& text);

// Menu labels that show a setting.
std::u16string TrayCaptureLabel(const CTvkDataSet& set);     // "取词: 开 (Ctrl + F10)" / "关"
std::u16string MenuPopLabel(const CTvkDataSet& set);         // "来电弹屏: 开" / "来电弹屏: 关"
std::u16string MenuCaptureLabel(const CTvkDataSet& set);     // "屏幕取词: 开(Ctrl+F10)" / "关"
std::u16string MenuAutoRecordLabel(const CTvkDataSet& set);  // "自动录音：开" / "自动录音：关"

}  // namespace tvk
