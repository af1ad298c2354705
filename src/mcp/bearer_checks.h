#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/context.h"
#include "mcp/bearer_verdict.h"
#include "mcp/check_turns.h"
#include "mcp/remembered_answers.h"

// Whether the platform accepts the bearer token of a request that wants
// room for a large body, asked once and remembered for a while.
namespace vorn::mcp {

// Asks the platform about the token, giving up when the context ends.
using BearerCheck = std::function<BearerVerdict(const Context& ctx, const std::string& token)>;

// The SHA-256 digest of the token: what is kept of a token, never the token.
std::string tokenDigest(std::string_view token);

// The platform's verdicts by the digest of the token, remembered for a while
// (see RememberedAnswers), so that a caller pays the check once. One check
// at a time for each token: those who ask meanwhile share its verdict. At
// most `mostRunning` checks run at once; past that, or past its peer's share
// of them, a check waits for its turn (see CheckTurns), taken by the next
// thread whose check ends. Thread-safe.
class BearerChecks {
 public:
  using Clock = std::chrono::steady_clock;
  using Answered = std::function<void(const BearerVerdict&)>;
  // Runs the work elsewhere, where it may wait on the platform; false when
  // it cannot now.
  using Start = std::function<bool(std::function<void()>)>;
  // The time by which remembered verdicts expire and a check's time is up.
  using Now = std::function<Clock::time_point()>;

  struct Rules {
    Clock::duration remembered = std::chrono::seconds(60);
    // How long a check may take from when it was asked: its wait for a turn
    // and the platform's answer.
    Clock::duration checkTimeout = std::chrono::seconds(10);
    // The most verdicts kept of each kind, accepted and refused.
    size_t mostRemembered = 4096;
    size_t mostRunning = 64;
    CheckTurns::Limits turns;
  };

  // Checks run under contexts derived from `checks`; once it ends, they end,
  // and those that wait are answered unknown without asking.
  BearerChecks(BearerCheck check, Start start, Context checks, Now now, Rules rules);
  BearerChecks(const BearerChecks&) = delete;
  BearerChecks& operator=(const BearerChecks&) = delete;

  // Gives `answered` the platform's verdict on the token, asked for `peer`
  // (the address the request came from): at once when one is remembered;
  // else once the check answers; or unknown at once when the line for a
  // turn is full or the check cannot start, and unknown without asking when
  // its time is up before its turn. `answered` is called without a lock
  // held, on this thread or a check's.
  void ask(const std::string& token, const std::string& peer, Answered answered);

 private:
  // A verdict for those who asked for one digest.
  struct Handout {
    std::vector<Answered> askers;
    BearerVerdict verdict;
  };

  // Runs the turn's check on a thread of its own, and on that thread the
  // turns it takes after it.
  void startRun(const CheckTurn& turn);
  void runFailedToStart(const CheckTurn& turn);
  void run(CheckTurn turn);
  BearerVerdict check(const CheckTurn& turn) const;
  // Hands the check's verdict out and remembers it; the next turn for its
  // thread, none when the thread is to end.
  std::optional<CheckTurn> finish(const CheckTurn& turn, const BearerVerdict& verdict);
  Handout takeAskersWithLock(const std::string& digest, BearerVerdict verdict);
  static void handOut(std::vector<Handout>& handouts);

  BearerCheck check_;
  Start start_;
  Context checks_;
  Now now_;
  Rules rules_;
  std::mutex mutex_;
  RememberedAnswers answers_;
  CheckTurns turns_;
  size_t running_ = 0;  // threads running checks, each taking turns until none is left
  std::unordered_map<std::string, std::vector<Answered>> askers_;  // of each digest checked or waiting
};

}  // namespace vorn::mcp
