#pragma once
// Core text is UTF-16 (std::u16string); Qt's is QString. Both hold UTF-16 code units, so the
// conversion copies them unchanged.
#include <QString>
#include <QTextDocument>
#include <string>

namespace tvk {

inline QString ToQ(const std::u16string& text) {
    return QString::fromStdU16String(text);
}
inline std::u16string FromQ(const QString& text) {
    return text.toStdU16String();
}

// Texts from outside (service messages, contact names, SMS bodies, workbook cells) are shown as
// they stand: labels that show them are Qt::PlainText, and a tooltip, which Qt renders as HTML
// whenever a text looks like it ("<b>x</b>"), gets such a text escaped inside a paragraph.
inline QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace tvk
