/*
 * Turns the reminder dialog's six text fields into display text and local-time seconds, and reads
 * stored reminder text back into seconds. CapReminderField clamps a field while it is typed, using
 * per-field caps. ParseReminderTime refuses non-digit or overlong fields, builds the padded text
 * and runs the values through mktime to catch impossible dates. StoredReminderSeconds only checks
 * that a digit follows optional blanks and a sign, then hands the whole text to LeadingInteger.
 */
#include "messages/note_time.h"

#include "common/text.h"

namespace tvk {
namespace {

// A result of 0 means no cap, which CapReminderField takes as leaving the text unchanged.
int Cap(ReminderField field) {
    switch (field) {
        case ReminderField::kMonth:
            return 12;
        case ReminderField::kDay:
            return 31;
        case ReminderField::kHour:
            return 23;
        case ReminderField::kMinute:
        case ReminderField::kSecond:
            return 59;
        case ReminderField::kYear:
            break;
    }
    return 0;
}

bool AllDigits(std::u16string_view text) {
    if (text.empty())
        return false;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Callers pass only digit text of at most four characters, so v stays below 10000.
int Value(std::u16string_view digits) {
    int v = 0;
    for (char16_t c : digits)
        v = v * 10 + (c - u'0');
    return v;
}

std::u16string Padded(const std::u16string& text) {
    return text.size() == 1 ? u"0" + text : text;
}

}  // namespace

std::u16string CapReminderField(ReminderField field, std::u16string text) {
    const int cap = Cap(field);
    // One-character text stays as typed (month "9" stays "9"), and a two-digit value within the
    // cap is kept.
    if (cap == 0 || text.size() < 2 || !AllDigits(text))
        return text;
    // More digits than the field holds count as above its cap.
    if (text.size() > 2 || Value(text) > cap)
        return ToU16(cap);
    return text;
}

Result<ReminderTime> ParseReminderTime(const ReminderFields& f) {
    const std::u16string* parts[] = {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second};
    for (const std::u16string* p : parts) {
        // Four digits at most: the dialog's fields take no more, and longer numbers would overflow.
        if (!AllDigits(*p) || p->size() > 4)
            return Error{"提醒时间只能填写数字，请重新填写"};
    }
    ReminderTime out;
    out.text = Padded(f.year) + u"-" + Padded(f.month) + u"-" + Padded(f.day) + u" " + Padded(f.hour) + u":" +
               Padded(f.minute) + u":" + Padded(f.second);

    std::tm tm{};
    tm.tm_year = Value(f.year) - 1900;
    tm.tm_mon = Value(f.month) - 1;
    tm.tm_mday = Value(f.day);
    tm.tm_hour = Value(f.hour);
    tm.tm_min = Value(f.minute);
    tm.tm_sec = Value(f.second);
    // The value -1 lets mktime decide whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    const std::tm asked = tm;
    // mktime normalises tm in place, so the asked copy is what the fields are compared with.
    const std::time_t t = std::mktime(&tm);
    // mktime moves impossible fields on (31 February becomes 3 March): a field that moved names
    // a time that does not exist.
    if (tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon || tm.tm_mday != asked.tm_mday ||
        tm.tm_hour != asked.tm_hour || tm.tm_min != asked.tm_min || tm.tm_sec != asked.tm_sec) {
        return Error{"提醒时间不存在，请检查日期和时间"};
    }
    // A failing mktime returns -1, which this check refuses as well.
    if (t < 0)
        return Error{"提醒时间不能早于1970年"};
    out.seconds = t;
    return out;
}

std::optional<long long> StoredReminderSeconds(std::u16string_view stored) {
    size_t i = 0;
    // Blanks and one sign are skipped only to find the first digit; the whole text, not that
    // position, goes to LeadingInteger.
    while (i < stored.size() && (stored[i] == u' ' || stored[i] == u'\t'))
        ++i;
    if (i < stored.size() && (stored[i] == u'-' || stored[i] == u'+'))
        ++i;
    if (i >= stored.size() || stored[i] < u'0' || stored[i] > u'9')
        return std::nullopt;
    return LeadingInteger(stored);
}

}  // namespace tvk
