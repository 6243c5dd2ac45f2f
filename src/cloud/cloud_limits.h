#pragma once
// What a reply of the cloud service may cost, by the kind of request it answers. A restore of
// 100,000 contacts stays far below every limit; a hostile or broken service meets one of them
// and the reply is refused (a failed request) before it can take the memory or the stack.
//
// A reply is read once, as it stands in the received bytes: only what the request needs is kept
// (a restore keeps its contacts, every other kind the small "data" it answers with), never a tree
// of the whole reply, so what a reply costs grows with what is kept and the limits below hold it.
#include <cstddef>

#include "cloud/cloud_flow.h"

namespace tvk::cloud_limits {

inline constexpr size_t kKiB = size_t{1} << 10;
inline constexpr size_t kMiB = size_t{1} << 20;

// The largest reply of any kind: a restore of 100,000 contacts with long texts in every field
// takes about 40 MB; anything beyond is refused with a log line and never parsed.
inline constexpr size_t kMaxReplyBytes = 64 * kMiB;
// The most contacts one restore brings (twice the largest book the program is measured with).
inline constexpr size_t kMaxRestoredContacts = 200'000;
// The longest text kept from a reply (the message, a contact's field), as it stands in the reply.
inline constexpr size_t kMaxTextBytes = 64 * kKiB;
// What the log shows of a reply: its start, never more than a line's worth.
inline constexpr size_t kLoggedReplyBytes = 300;

}  // namespace tvk::cloud_limits

namespace tvk {

struct ReplyLimits {
    size_t maxBytes;   // the reply as received (after libcurl undid gzip or deflate)
    size_t maxValues;  // values kept from "data" (a restore: contacts)
    int maxDepth;      // arrays and objects inside each other, the envelope's own object included
    size_t maxText = cloud_limits::kMaxTextBytes;  // the longest text kept (a member name too)
};

// The version check answers {"version", "download_url"}; the account requests a few members; a
// restore the contact book.
constexpr ReplyLimits LimitsOf(CloudFlow flow) {
    using namespace cloud_limits;
    switch (flow) {
        case CloudFlow::kVersionCheck:
            return {8 * kKiB, 64, 8};
        case CloudFlow::kRestore:
            return {kMaxReplyBytes, kMaxRestoredContacts, 16};
        default:
            return {64 * kKiB, 4096, 16};
    }
}

}  // namespace tvk
