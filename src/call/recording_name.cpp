/*
 * Makes and reads recording base names: RecordingBaseName and NumberedBaseName build "<stamp>
 * <number>" with an optional " (n)", ReadRecordingBaseName takes such a name apart again for the
 * call log, and RecordingPath joins a name with its folder.
 */
#include "call/recording_name.h"

#include <algorithm>

#include "common/text.h"
#include "common/time_text.h"

namespace tvk {

std::u16string FileSafeNumber(std::u16string_view number) {
    std::u16string safe;
    for (const char16_t c : number) {
        // A filter rather than an escape: u"139/../x" becomes u"139".
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u' ')
            safe.push_back(c);
    }
    return safe;
}

std::u16string RecordingBaseName(std::time_t start, std::u16string_view number) {
    return FormatRecordingStamp(start) + u" " + FileSafeNumber(number);
}

std::u16string NumberedBaseName(std::u16string_view base, int n) {
    std::u16string name(base);
    if (n >= 2)
        name += u" (" + ToU16(n) + u")";
    return name;
}

std::optional<RecordingOfCall> ReadRecordingBaseName(std::u16string_view base) {
    // "YYYY-MM-DD HH-MM-SS " then the number: digits at the places the stamp has them.
    constexpr std::u16string_view kShape = u"0000-00-00 00-00-00 ";
    if (base.size() < kShape.size())
        return std::nullopt;
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = base[i] >= u'0' && base[i] <= u'9';
        // A '0' in kShape stands for any digit and every other character must match exactly, so
        // "2016-12-28 09:05:07 " is rejected.
        if (kShape[i] == u'0' ? !digit : base[i] != kShape[i])
            return std::nullopt;
    }
    RecordingOfCall call;
    // The fixed offsets pick year, month, day, hour, minute and second out of the checked shape.
    call.logtime = std::u16string(base.substr(0, 4)) + u"/" + std::u16string(base.substr(5, 2)) + u"/" +
                   std::u16string(base.substr(8, 2)) + u" " + std::u16string(base.substr(11, 2)) + u":" +
                   std::u16string(base.substr(14, 2)) + u":" + std::u16string(base.substr(17, 2));
    std::u16string_view number = base.substr(kShape.size());
    // " (n)": the n-th recording of the same second and number.
    if (number.size() >= 4 && number.back() == u')') {
        const size_t open = number.rfind(u" (");
        if (open != std::u16string_view::npos && open + 3 < number.size()) {
            // For "139 (2)": open is 3, n is the single character "2", and the number becomes
            // "139"; a parenthesis holding anything but digits stays part of the number.
            const std::u16string_view n = number.substr(open + 2, number.size() - open - 3);
            if (std::all_of(n.begin(), n.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
                number = number.substr(0, open);
        }
    }
    call.number = std::u16string(number);
    return call;
}

std::string RecordingPath(const std::string& recFolder, std::u16string_view baseName) {
    std::string path = recFolder;
    // An empty folder gets no slash, giving a bare "<base>.mp3".
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path + U8(baseName) + ".mp3";
}

}  // namespace tvk
