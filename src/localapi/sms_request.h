#pragma once
// The SMS request of the local API, read one way by the route that answers it and by the hub
// that sends it: {"list":[{"number":"13800138000"}, ...], "content":"..."}.
//
// "number" and "content" are text, or a JSON integer taken as its digits (as the management
// link reads them); anything else (true, 1.5, an object) is no text. Elements without a number
// are nobody to send to and are left out of `numbers`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

struct SmsRequest {
    std::vector<std::u16string> numbers;  // in list order, none empty
    std::u16string content;
};

// None when `json` is not JSON. A document that is not an object, or has no "list" array,
// gives no numbers.
std::optional<SmsRequest> ReadSmsRequest(std::string_view json);

}  // namespace tvk
