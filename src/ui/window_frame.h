#pragma once
// A window without the window system's frame (the main window draws its own title bar) gets back
// what the frame gave: its edges and corners resize it, and it starts fully on its screen.
#include <QRect>
#include <QSize>

class QWidget;

namespace tvk {

// The mouse on the outer `margin` pixels of the window resizes it through the window system.
void MakeResizableByEdges(QWidget* window, int margin = 5);

// Where a window of the drawn size `preferred` (no smaller than `minimum`) starts on a screen
// whose free area is `available`: as drawn when it fits, else shrunk to fit, never below its
// minimum; centred, and moved so that its top left corner is on the screen.
QRect StartGeometry(const QRect& available, QSize preferred, QSize minimum);

}  // namespace tvk
