#pragma once
// Controls sized from their text in the font actually used (CJK fonts differ in width), for the
// skins' fixed geometry: a button grows to what its text needs, towards the side where there is
// room, and the control beside it gives way; a text that still cannot fit is cut at its end and
// shown whole as the tooltip.
#include <QString>

class QLabel;
class QWidget;

namespace tvk {

// Widens `control` to its size hint (its text in its font and style) when it is narrower,
// keeping the edge opposite `growTowards` (Qt::LeftEdge or Qt::RightEdge) in place. `neighbour`,
// when given, is on the `growTowards` side and is narrowed to keep `gap` pixels between them.
void FitWidthToText(QWidget* control, Qt::Edge growTowards, QWidget* neighbour = nullptr, int gap = 8);

// Sets `text` on `label`, cut at its end only when it does not fit the label's width, with the
// whole text as its tooltip then (and no tooltip otherwise).
void SetElidedText(QLabel* label, const QString& text);

}  // namespace tvk
