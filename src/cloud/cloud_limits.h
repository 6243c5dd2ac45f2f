#pragma once
// What a reply of the cloud service may cost. A restore of 100,000 contacts stays far below every
// limit; a hostile or broken service meets one of them and the reply is refused (a failed request)
// before it can take the memory or the stack.
#include <cstddef>

namespace tvk::cloud_limits {

inline constexpr size_t kMiB = size_t{1} << 20;

// The reply as received: a restore of 100,000 contacts with long texts in every field takes about
// 40 MB; anything beyond is refused with a log line and never parsed.
inline constexpr size_t kMaxReplyBytes = 64 * kMiB;
// How deep arrays and objects may nest in a reply (the JSON reader's own default, written out):
// deeper is no reply, never a stack overflow.
inline constexpr int kMaxJsonDepth = 1000;
// What the log shows of a reply: its start, never more than a line's worth.
inline constexpr size_t kLoggedReplyBytes = 300;

}  // namespace tvk::cloud_limits
