#pragma once
// Core text is UTF-16 (std::u16string); Qt's is QString. Both hold UTF-16 code units, so the
// conversion copies them unchanged.
#include <QString>
#include <string>

namespace tvk {

inline QString ToQ(const std::u16string& text) {
    return QString::fromStdU16String(text);
}
inline std::u16string FromQ(const QString& text) {
    return text.toStdU16String();
}

}  // namespace tvk
