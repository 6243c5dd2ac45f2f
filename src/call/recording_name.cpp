#include "call/recording_name.h"

#include "common/text.h"
#include "common/time_text.h"

namespace tvk {

std::u16string FileSafeNumber(std::u16string_view number) {
    std::u16string safe;
    for (const char16_t c : number) {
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

std::string RecordingPath(const std::string& recFolder, std::u16string_view baseName) {
    std::string path = recFolder;
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path + U8(baseName) + ".mp3";
}

}  // namespace tvk
