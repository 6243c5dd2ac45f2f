#pragma once
// StreamTokens: the event stream's own credential, for web pages.
//
// A page's EventSource cannot send an Authorization header, and a browser sends no Basic
// credentials it knows with a request to another origin (it asks for none either). So a page
// asks "/api/events/token" with the API's credentials, as every route is asked, and opens the
// stream with "?access_token=TOKEN" (the query form of bearer tokens, RFC 6750 section 2.3).
// A token opens the stream and nothing else (it dials nothing), lives kLifetime from its issue
// (a stream opened with it goes on past that; a reconnect after it is refused and the page asks
// again), is kept in memory only (a restart forgets every token), and at most kMaxTokens are
// held: the oldest goes first.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace tvk {

class StreamTokens {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxTokens = 64;
    static constexpr std::chrono::seconds kLifetime{3600};

    StreamTokens();
    // A new token: 43 characters of base64url (32 random bytes).
    std::string Issue(Clock::time_point now);
    bool Valid(std::string_view token, Clock::time_point now);
    // The answer of "/api/events/token": {"token":"...","expires_in":3600}.
    std::string IssueAnswer(Clock::time_point now);

  private:
    struct Issued {
        std::string token;
        Clock::time_point expires;
    };
    std::mutex mutex_;
    std::deque<Issued> issued_;  // oldest first
};

}  // namespace tvk
