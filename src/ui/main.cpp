// Entry of the desktop build of tovrilka-dialer: windows where a display is, headless otherwise.
#include "app/application.h"
#include "ui/gui_runner.h"

int main(int argc, char** argv) {
    return tvk::RunApplication(argc, argv, tvk::RunGui);
}
