/*
 * Parses a comma-separated list once into exact names and prefixes, and Passes tests each event
 * type against them. Only blanks are trimmed from items, so a tab stays part of an item.
 */
#include "common/event_type_filter.h"

namespace tvk {

EventTypeFilter::EventTypeFilter(const std::string& list) {
    size_t start = 0;
    // The loop runs while start <= size so that the item after the last comma is read too. An
    // empty list, "a,,b" or a trailing comma give empty items, which are skipped.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        std::string item = list.substr(start, comma - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (item == "*") {
            prefixes_.push_back("");
        } else if (item.size() >= 2 && item.compare(item.size() - 2, 2, ".*") == 0) {
            prefixes_.push_back(item.substr(0, item.size() - 1));  // "call.*" -> "call."
        } else if (!item.empty()) {
            exact_.push_back(item);
        }
        start = comma + 1;
    }
}

bool EventTypeFilter::Passes(const std::string& type) const {
    if (exact_.empty() && prefixes_.empty())
        return true;
    for (const std::string& e : exact_) {
        if (type == e)
            return true;
    }
    // The empty prefix that "*" gives matches every type; the prefix "call." passes "call.ring"
    // but not "call".
    for (const std::string& p : prefixes_) {
        if (type.compare(0, p.size(), p) == 0)
            return true;
    }
    return false;
}

}  // namespace tvk
