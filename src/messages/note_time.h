#pragma once
// Reminder times of notes. The database keeps a reminder as decimal seconds since 1970 (UTC);
// the reminder-time dialog "设置笔记提醒时间" takes it as six local-time fields, which are capped
// while the user types and checked when saved.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tvk {

enum class ReminderField { kYear, kMonth, kDay, kHour, kMinute, kSecond };

// While typing: a field of two or more characters above its cap becomes the cap — month "13" ->
// "12", day "32" -> "31", hour "24" -> "23", minute and second "60" -> "59". The year has no cap,
// and shorter texts stay as typed ("7" stays "7").
std::u16string CapReminderField(ReminderField field, std::u16string text);

struct ReminderFields {
    std::u16string year, month, day, hour, minute, second;
};

struct ReminderTime {
    std::u16string text;  // "2024-03-07 09:05:00": one-character fields padded with "0"
    std::time_t seconds;  // the text read as local time
};

// Pads one-character fields, joins them as year-month-day hour:minute:second and reads that as
// local time. Letters or an empty field, a date or time that does not exist (31 February, an hour
// skipped by a clock change) and a time before 1970 are refused with a message for the user.
Result<ReminderTime> ParseReminderTime(const ReminderFields& fields);

// A stored reminder: the leading decimal integer of the text, as the note lists read it ("" and
// texts without digits: none).
std::optional<long long> StoredReminderSeconds(std::u16string_view stored);

}  // namespace tvk
