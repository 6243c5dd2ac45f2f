#pragma once
// The skins draw their own title bars; pressing one moves its window through the window system
// (X11 and Wayland both allow a move only when the system runs it).
class QWidget;

namespace tvk {

void MakeDraggable(QWidget* titleBar);

}  // namespace tvk
