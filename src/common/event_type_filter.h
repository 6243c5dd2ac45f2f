#pragma once
// Which event types a reader wants: "call.*,sms.sent" (the stream's ?types=, a webhook's and
// MQTT's events=). "x.*" is every type that starts with "x.", "*" every type, anything else one
// type exactly; blanks around the items do not count. An empty list passes everything.
#include <string>
#include <vector>

namespace tvk {

class EventTypeFilter {
  public:
    explicit EventTypeFilter(const std::string& list = {});
    bool Passes(const std::string& type) const;

  private:
    std::vector<std::string> exact_, prefixes_;
};

}  // namespace tvk
