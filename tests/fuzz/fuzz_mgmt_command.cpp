// The management link's command parser and command set face whatever the management system (or
// anybody who reaches the port) sends. One input is one received chunk. The first byte sets the
// box state of the fixed host that stands in for the hub. Whatever the bytes: no crash, and
// every answer is [type of the command][0 or 1][text in double quotes].
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mgmt/mgmt_command.h"

namespace {

class FixedHost final : public tvk::MgmtHost {
  public:
    explicit FixedHost(uint8_t state) : state_(state) {}
    bool AnyBox() override { return state_ & 1; }
    bool AnyAppLink() override { return state_ & 2; }
    bool AnyPhoneLink() override { return state_ & 4; }
    tvk::CommandResult RequestDial(const std::u16string& number, bool) override {
        if (number.empty())
            std::abort();  // empty numbers are refused before dialling
        return {(state_ & 8) == 0, u"拨号失败，线路忙。"};
    }
    void RequestSms(const std::u16string& content, const std::vector<std::u16string>& recipients) override {
        if (content.empty() || recipients.empty() || recipients.size() > 20)
            std::abort();
    }
    void RequestHangUp() override {}
    std::vector<std::u16string> MissedCalls() override { return {}; }

  private:
    uint8_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FixedHost host(data[0]);
    const std::string_view chunk(reinterpret_cast<const char*>(data + 1), size - 1);
    // The same bytes in two receives, as the link may get them: what the reader puts together is
    // never longer than its limit and its text never holds a 0 byte.
    {
        tvk::MgmtCommandReader reader;
        const size_t cut = std::min<size_t>(chunk.size(), data[0] * 4u);
        const auto t = std::chrono::steady_clock::time_point{};
        for (const std::string_view piece : {chunk.substr(0, cut), chunk.substr(cut)}) {
            const auto gathered = reader.Feed(piece, t);
            if (gathered && (gathered->text.find('\0') != std::string::npos ||
                             gathered->text.size() > tvk::MgmtCommandReader::kMaxCommandBytes)) {
                std::abort();
            }
        }
    }
    const auto command = tvk::ParseMgmtCommand(chunk);
    if (!command)
        return 0;
    if (command->text.find('\0') != std::string::npos || command->text.size() + 4 > chunk.size())
        std::abort();
    int answers = 0;
    tvk::HandleMgmtCommand(*command, host, [&](const std::string& answer) {
        ++answers;
        if (answer.size() < 10 || answer.compare(0, 4, chunk.substr(0, 4)) != 0)
            std::abort();
        const std::string_view result = std::string_view(answer).substr(4, 4);
        if (result != std::string_view("\0\0\0\0", 4) && result != std::string_view("\1\0\0\0", 4))
            std::abort();
        if (answer[8] != '"' || answer.back() != '"')
            std::abort();
    });
    if (answers > 1)
        std::abort();
    return 0;
}
