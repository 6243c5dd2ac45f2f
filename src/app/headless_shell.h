#pragma once
// The UiShell of headless mode: notices go to the log, windows exist only as state that tests
// can read.
#include <string>
#include <vector>

#include "app/ui_shell.h"

namespace tvk {

class HeadlessShell : public UiShell {
public:
    void ShowNotice(const std::u16string& text) override;
    void ShowMainWindow() override;
    void Teardown() override;

    // State for tests.
    const std::vector<std::u16string>& notices() const { return notices_; }
    int showRequests() const { return showRequests_; }

private:
    std::vector<std::u16string> notices_;
    int showRequests_ = 0;
};

}  // namespace tvk
