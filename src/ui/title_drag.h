#pragma once
// The skins draw their own title bars. Dragging one moves its window through the window system
// (X11 and Wayland both allow a move only when the system runs it); a double click on the title
// bar of a window that can be resized maximises it, or brings it back from maximised.
class QWidget;

namespace tvk {

void MakeDraggable(QWidget* titleBar);

}  // namespace tvk
