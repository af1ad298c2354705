#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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
// at a time for each token that is waited for: those who ask meanwhile share
// its verdict. At most `mostRunning` checks run at once, each on a thread of
// its own that these checks alone count, from before it is sent until its
// exchange with the platform has ended; past that, or past its peer's share
// of them, a check waits for its turn (see CheckTurns), taken by the next
// thread whose check ends. An asker that leaves withdraws its ask: a turn
// that no one waits for any more leaves the line unasked, and so does a
// check whose thread finds no one waiting before it sends it; one already
// sent runs to its end, its exchange never cut, so that the platform works
// on no more checks than run here and its connection is kept, and its
// verdict is remembered and given to those who ask meanwhile. Thread-safe.
class BearerChecks {
 public:
  using Clock = std::chrono::steady_clock;
  using Answered = std::function<void(const BearerVerdict&)>;
  // Runs the work on a thread of its own, where it may wait on the platform;
  // false when no thread can be had. It keeps no count of its own: one that
  // refused work while the threads of ended checks were still ending would
  // refuse a check that is free to run.
  using Start = std::function<bool(std::function<void()>)>;
  // The time by which remembered verdicts expire and a check's time is up.
  using Now = std::function<Clock::time_point()>;

  struct Rules {
    Clock::duration remembered = std::chrono::seconds(60);
    // How long a check may take from when it was asked: its wait for a turn
    // and the platform's answer.
    Clock::duration checkTimeout = std::chrono::seconds(10);
    // A check with less of its time left is answered unknown unasked: the
    // platform could not answer in it.
    Clock::duration leastTimeLeft = std::chrono::seconds(1);
    // The most verdicts kept of each kind, accepted and refused.
    size_t mostRemembered = 4096;
    size_t mostRunning = 64;
    CheckTurns::Limits turns;
  };

  // One ask, to withdraw it by; empty for one answered at once.
  struct Ask {
    std::string digest;
    uint64_t id = 0;

    explicit operator bool() const { return id != 0; }
  };

  // Checks run under contexts derived from `checks`; once it ends, they end,
  // and those that wait are answered unknown without asking.
  BearerChecks(BearerCheck check, Start start, Context checks, Now now, Rules rules);
  BearerChecks(const BearerChecks&) = delete;
  BearerChecks& operator=(const BearerChecks&) = delete;

  // Gives `answered` the platform's verdict on the token, asked for `peer`
  // (the address the request came from, see peerAddress): at once when one
  // is remembered; else once the check answers; or unknown at once when the
  // line for a turn is full or the check cannot start, and unknown without
  // asking when too little of its time is left before its turn. `answered`
  // is called once, without a lock held, on this thread or a check's; what
  // it throws is logged and goes no further.
  Ask ask(const std::string& token, const std::string& peer, Answered answered);
  // Takes the ask back unless its answer has been taken for handing out:
  // true when it was taken back, and its `answered` is never called; false
  // when it was answered, or is being answered, perhaps after this returns.
  // The last asker of a token to leave takes its turn out of the line; a
  // check that runs goes on.
  bool withdraw(const Ask& ask);

 private:
  struct Asker {
    uint64_t id;
    Answered answered;
  };
  // Those who wait for the verdict on one digest, while its check waits for
  // its turn or runs; kept while it runs, those who left or not, for those
  // who ask after them. Dropped when the last of them leaves before it was
  // sent: one asked later is another.
  struct Asking {
    uint64_t check = 0;  // which check of the digest, as its turn names it
    std::vector<Asker> askers;
    std::string peer;
    bool started = false;  // counted as running, on a thread or starting one
  };
  // A verdict for those who asked for one digest.
  struct Handout {
    std::vector<Asker> askers;
    BearerVerdict verdict = BearerStanding::unknown;
  };
  // How far a thread came in finishing a check, so that one that failed
  // midway can be set right.
  struct Finishing {
    bool handedOut = false;  // the askers were taken
    bool ended = false;      // the peer's check no longer counts as running
  };

  // Runs the turn's check on a thread of its own, and on that thread the
  // turns it takes after it.
  void startRun(const CheckTurn& turn);
  void runFailedToStart(const CheckTurn& turn);
  void run(CheckTurn turn);
  BearerVerdict check(const CheckTurn& turn);
  // Hands the check's verdict out and remembers it; the next turn for its
  // thread, none when the thread is to end.
  std::optional<CheckTurn> finish(const CheckTurn& turn, const BearerVerdict& verdict, Finishing& finishing);
  // After what a thread did for the turn threw: answers those still asking
  // unknown and ends the thread's part, which takes no next turn.
  void abandon(const CheckTurn& turn, const Finishing& finishing) noexcept;
  // Counts a thread that ends; with no check left running or starting,
  // the turns still in line can be taken by no one: they go into `unknown`.
  void threadEndsWithLock(std::vector<Handout>& unknown);
  // Those who wait for the turn's check; none when they have all left.
  Asking* askingWithLock(const CheckTurn& turn);
  std::vector<Asker> takeAskersWithLock(const CheckTurn& turn);
  std::vector<Handout> takeLineWithLock();
  static void handOut(std::vector<Handout>& handouts) noexcept;
  static void handOut(Handout& handout) noexcept;

  BearerCheck check_;
  Start start_;
  Context checks_;
  Now now_;
  Rules rules_;
  std::mutex mutex_;
  RememberedAnswers answers_;
  CheckTurns turns_;
  // Checks counted as running, each with its thread: from when the thread is
  // asked for until it takes no next turn, in the step that looks for one.
  size_t running_ = 0;
  uint64_t nextAsk_ = 1;
  std::unordered_map<std::string, Asking> asking_;  // by digest, checked or waiting
};

}  // namespace vorn::mcp
