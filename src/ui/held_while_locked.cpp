/*
 * Defers callbacks while locked_ returns true, queuing them in held_ and running them in order at
 * Release. A notice held while the queue holds no notices adds one closure that, when run, joins
 * every notice collected by then with line breaks.
 */
#include "ui/held_while_locked.h"

#include <utility>

namespace tvk {

HeldWhileLocked::HeldWhileLocked(std::function<bool()> locked,
                                 std::function<void(const std::u16string&)> showNotice)
    : locked_(std::move(locked)), showNotice_(std::move(showNotice)) {}

void HeldWhileLocked::Show(std::function<void()> show) {
    if (locked_())
        held_.push_back(std::move(show));
    else
        show();
}

void HeldWhileLocked::ShowNotice(const std::u16string& text) {
    if (!locked_()) {
        showNotice_(text);
        return;
    }
    if (notices_.empty()) {
        // Only the first waiting notice queues a closure; it takes notices_ by exchange, so "A"
        // and "B" held together show as one box "A\nB".
        held_.push_back([this] {
            std::u16string all;
            for (const auto& notice : std::exchange(notices_, {}))
                all += (all.empty() ? u"" : u"\n") + notice;
            showNotice_(all);
        });
    }
    notices_.push_back(text);
}

void HeldWhileLocked::Release() {
    // held_ is emptied before anything runs, so a show that holds again is kept for the next
    // Release.
    for (auto& show : std::exchange(held_, {}))
        show();
}

}  // namespace tvk
