// The event stream's tokens for web pages: only an issued token opens, for its lifetime, and
// the store never holds more than its bound.
#include "localapi/stream_tokens.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tvk::test {
namespace {

using Clock = StreamTokens::Clock;

TEST(StreamTokens, AnIssuedTokenOpensUntilItExpires) {
    StreamTokens tokens;
    const Clock::time_point t0 = Clock::now();
    const std::string token = tokens.Issue(t0);
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_TRUE(tokens.Valid(token, t0));
    EXPECT_TRUE(tokens.Valid(token, t0 + StreamTokens::kLifetime - std::chrono::seconds(1)));
    EXPECT_FALSE(tokens.Valid(token, t0 + StreamTokens::kLifetime));
    // Not one character more or less, and no token at all.
    EXPECT_FALSE(tokens.Valid(token.substr(0, 42), t0));
    EXPECT_FALSE(tokens.Valid(token + "A", t0));
    EXPECT_FALSE(tokens.Valid("", t0));
    EXPECT_FALSE(StreamTokens().Valid(token, t0));  // another store (a restart) knows none
}

TEST(StreamTokens, TheOldestGoesWhenTheStoreIsFullAndTokensDiffer) {
    StreamTokens tokens;
    const Clock::time_point t0 = Clock::now();
    const std::string first = tokens.Issue(t0);
    std::set<std::string> all{first};
    std::string last;
    for (size_t i = 1; i < StreamTokens::kMaxTokens; ++i)
        all.insert(last = tokens.Issue(t0));
    EXPECT_EQ(all.size(), StreamTokens::kMaxTokens);
    EXPECT_TRUE(tokens.Valid(first, t0));
    tokens.Issue(t0);
    EXPECT_FALSE(tokens.Valid(first, t0));
    EXPECT_TRUE(tokens.Valid(last, t0));
}

TEST(StreamTokens, TheAnswerNamesTheTokenAndItsLifetime) {
    StreamTokens tokens;
    const Clock::time_point t0 = Clock::now();
    const std::string answer = tokens.IssueAnswer(t0);
    ASSERT_EQ(answer.rfind("{\"token\":\"", 0), 0u) << answer;
    const std::string token = answer.substr(10, 43);
    EXPECT_EQ(answer, "{\"token\":\"" + token + "\",\"expires_in\":3600}");
    EXPECT_TRUE(tokens.Valid(token, t0));
}

}  // namespace
}  // namespace tvk::test
