#pragma once
// What a dial (or other command) request handed to the hub came to. Both servers report the
// refusal text of the dial flow to their client instead of claiming success.
#include <string>

namespace tvk {

struct CommandResult {
    bool ok = true;
    std::u16string refusal;  // the dial flow's message when ok is false
};

}  // namespace tvk
