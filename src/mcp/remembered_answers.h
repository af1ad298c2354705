#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "mcp/bearer_verdict.h"

namespace vorn::mcp {

// The platform's verdicts on bearer tokens by the digest of the token, each
// for `remembered` from when it was asked. Accepted and refused tokens are
// kept apart, each kind at most `mostOfEach`, its oldest going first, so
// that no number of refused tokens can push an accepted one out; an unknown
// standing is never remembered. Not thread-safe: its owner holds a lock
// around it.
class RememberedAnswers {
 public:
  using Clock = std::chrono::steady_clock;

  RememberedAnswers(Clock::duration remembered, size_t mostOfEach);

  // The verdict remembered for the digest at `now`; none when there is none
  // or it has expired.
  std::optional<BearerVerdict> find(const std::string& digest, Clock::time_point now) const;
  // Remembers the verdict of a check asked at `asked`, in place of any the
  // digest had.
  void remember(const std::string& digest, const BearerVerdict& verdict, Clock::time_point asked);

 private:
  struct Answer {
    BearerVerdict verdict;
    Clock::time_point until;
  };

  // The answers of one standing.
  struct Kind {
    std::unordered_map<std::string, Answer> answers;  // by digest
    // When each answer was remembered until, in the order remembered; an
    // entry whose digest was remembered again since, or forgotten, is stale.
    std::deque<std::pair<std::string, Clock::time_point>> expiries;
  };

  // Drops the expired answers, and the oldest while the kind holds the most.
  void makeRoom(Kind& kind, Clock::time_point now);

  Clock::duration remembered_;
  size_t mostOfEach_;
  Kind accepted_;
  Kind refused_;
};

}  // namespace vorn::mcp
