// The local API's request reader faces whatever a client sends. The first input byte picks how
// the rest is cut into reads and the state of the box; the rest is the request. The request is
// read, answered by the routes (a fixed host stands in for the hub) and formatted as a reply.
// Whatever the bytes: no crash, no read past the limits, and a reply whose Content-Length is
// the answer's length.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "localapi/byte_source.h"
#include "localapi/http_reply.h"
#include "localapi/http_request.h"
#include "localapi/local_routes.h"
#include "localapi/web_access_guard.h"

namespace {

class FixedHost final : public tvk::LocalApiHost {
  public:
    explicit FixedHost(uint8_t state) : state_(state) {}
    bool AnyBox() override { return state_ & 1; }
    bool AnyAppLink() override { return state_ & 2; }
    bool AnyPhoneLink() override { return state_ & 4; }
    tvk::CommandResult RunCommand(const tvk::NetCommand& command) override {
        if (command.kind > tvk::NetCommand::kSms)
            std::abort();  // the routes send kinds 0 to 3 only
        return {(state_ & 8) == 0, u"拨号失败，线路忙。"};
    }

  private:
    uint8_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    tvk::MemoryByteSource source(bytes, {static_cast<size_t>(control >> 4) * 7 + 1});
    const tvk::ReadRequestResult r = tvk::ReadRequest(source);

    // The reader never takes more than the request line, the header lines and the body allow.
    const size_t limit = (tvk::kMaxHeaderLines + 3) * tvk::kMaxLineBytes + tvk::kMaxBodyBytes;
    if (source.consumed() > limit)
        std::abort();
    if (r.kind != tvk::ReadRequestResult::kRequest)
        return 0;
    if (r.request.path.find('?') != std::string::npos)
        std::abort();

    // The checks of Host and Origin read whatever the request says.
    tvk::LocalApiSettings settings;
    settings.hosts = {"dialer.lan"};
    settings.origins = {"http://crm.example"};
    [[maybe_unused]] const bool allowed = tvk::WebAccessGuard(settings).Allows(r.request);

    FixedHost host(control & 0x0F);
    tvk::LocalNoticeState notices;
    notices.AddMissedCall(u"01012345678");
    notices.SetRecording(u"/home/张三/Rec/a.mp3");
    if (control & 0x10)
        notices.SetHangUp();
    const std::string answer = tvk::RouteRequest(r.request, host, notices, 1'700'000'000);
    const std::string reply = tvk::FormatReply("200 OK", answer, 1'700'000'000);
    const std::string length = "Content-Length: " + std::to_string(answer.size()) + "\n\n";
    if (reply.size() < length.size() + answer.size() + 1 ||
        reply.compare(reply.size() - answer.size() - 1 - length.size(), length.size(), length) != 0) {
        std::abort();
    }
    return 0;
}
