// Entry of the headless-only build of tovrilka-dialer (no Qt on the machine).
#include "app/application.h"

int main(int argc, char** argv) {
    return tvk::RunApplication(argc, argv, nullptr);
}
