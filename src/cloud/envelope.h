#pragma once
// The envelope of every reply of the cloud service: {"code": 1 on success, "msg": text, "data": payload}.
// Reading starts at the first "{", so a byte-order mark or a banner before it does no harm; what
// follows the envelope's closing "}" is not read.
//
// The reply is read in one pass with JsonScanner and only what the request needs is kept: a
// restore's "data" goes straight into its contacts (texts unescaped, see contact_transfer.h),
// every other kind's "data" into a small Json::Value. Members the envelope does not name are
// skipped without being kept. The request kind's ReplyLimits bound the nesting and the values
// kept; a reply beyond them is refused.
#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_contact.h"
#include "cloud/cloud_flow.h"
#include "cloud/cloud_limits.h"

namespace tvk {

struct CloudEnvelope {
    int code = 0;
    std::string msg;                     // UTF-8
    Json::Value data;                    // every kind but a restore
    std::vector<CloudContact> contacts;  // a restore: "data" read as contacts ("data" stays null)
};

struct EnvelopeRead {
    enum Status {
        kRead,       // `envelope` holds the reply
        kNotJson,    // no "{", or not JSON from there on: the reply is ignored
        kOverLimit,  // nested deeper or holding more than the request kind allows: refused
    };
    Status status = kNotJson;
    std::optional<CloudEnvelope> envelope;
    std::string why;  // for the log, when not kRead
};

// Reads `reply` as the answer to a request of `flow`, within `limits`. May throw std::bad_alloc
// (the caller turns it into a failed request).
EnvelopeRead ReadEnvelope(std::string_view reply, CloudFlow flow, const ReplyLimits& limits);
inline EnvelopeRead ReadEnvelope(std::string_view reply, CloudFlow flow) {
    return ReadEnvelope(reply, flow, LimitsOf(flow));
}

// The envelope of an account request's reply, or nothing when it is not read.
std::optional<CloudEnvelope> ParseEnvelope(std::string_view reply);

}  // namespace tvk
