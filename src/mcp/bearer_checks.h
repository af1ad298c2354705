#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/context.h"

// Whether the platform accepts the bearer token of a request that wants
// room for a large body, asked once and remembered for a while.
namespace vorn::mcp {

enum class BearerStanding {
  accepted,
  refused,  // the platform says the token is not valid
  unknown,  // the platform could not be asked, or did not say
};

// Asks the platform about the token, giving up when the context ends.
using BearerCheck = std::function<BearerStanding(const Context& ctx, const std::string& token)>;

// The SHA-256 digest of the token: what is kept of a token, never the token.
std::string tokenDigest(std::string_view token);

// The platform's answers by the digest of the token, each for `remembered`
// from when it was asked, so that a caller pays the check once; an unknown
// standing is never remembered. One check at a time for each token: those
// who ask meanwhile share its answer. Thread-safe.
class BearerChecks {
 public:
  using Clock = std::chrono::steady_clock;
  using Answered = std::function<void(BearerStanding)>;
  // Runs the work elsewhere, where it may wait on the platform; false when
  // it cannot now.
  using Start = std::function<bool(std::function<void()>)>;

  struct Rules {
    Clock::duration remembered = std::chrono::seconds(60);
    // How long a check may wait for the platform.
    Clock::duration checkTimeout = std::chrono::seconds(10);
    // The most answers kept; the oldest go first.
    size_t mostRemembered = 4096;
  };

  // Checks run under contexts derived from `checks`, so that ending it
  // ends them.
  BearerChecks(BearerCheck check, Start start, Context checks, Rules rules);
  BearerChecks(const BearerChecks&) = delete;
  BearerChecks& operator=(const BearerChecks&) = delete;

  // Gives `answered` the token's standing: at once when an answer is
  // remembered at `now`; else once the check answers, or at once unknown
  // when none can start. `answered` is called without a lock held, on this
  // thread or the check's.
  void ask(const std::string& token, Clock::time_point now, Answered answered);

 private:
  struct Answer {
    BearerStanding standing;
    Clock::time_point until;
  };

  BearerStanding check(const std::string& token) const;
  // Hands the standing to all who wait for the check, remembering it.
  void answer(const std::string& digest, Clock::time_point asked, BearerStanding standing);
  void rememberWithLock(const std::string& digest, Answer answer, Clock::time_point now);

  BearerCheck check_;
  Start start_;
  Context checks_;
  Rules rules_;
  std::mutex mutex_;
  std::unordered_map<std::string, Answer> answers_;  // by digest
  // When each answer was remembered until, the earliest first; an entry
  // whose digest was remembered again since is stale.
  std::deque<std::pair<std::string, Clock::time_point>> expiries_;
  std::unordered_map<std::string, std::vector<Answered>> waiting_;  // for the check of each digest
};

}  // namespace vorn::mcp
