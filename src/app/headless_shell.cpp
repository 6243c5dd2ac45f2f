#include "app/headless_shell.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

void HeadlessShell::ShowNotice(const std::u16string& text) {
    notices_.push_back(text);
    spdlog::info("Tovrilka提醒: {}", U8(text));
}

void HeadlessShell::ShowMainWindow() {
    ++showRequests_;
    spdlog::info("Asked to show the main window (headless: nothing to show)");
}

void HeadlessShell::Teardown() {}

}  // namespace tvk
