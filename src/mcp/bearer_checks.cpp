/*
 * Gets verdicts on bearer tokens from the platform, sharing one check among all who ask about the
 * same token meanwhile. ask answers from memory, joins a check, starts one or puts it in line; run
 * then checks a token, hands out the verdict and takes the next waiting turn on the same thread.
 * One mutex guards the shared tables and the count of running checks. The platform call and the
 * askers' callbacks run with it released, so they cannot hold up other askers.
 */
#include "mcp/bearer_checks.h"

#include <openssl/evp.h>

#include <algorithm>
#include <utility>

#include "base/error.h"
#include "base/logger.h"

namespace vorn::mcp {

// Gives the 32 raw bytes of the hash, not hex. The explicit size keeps zero bytes in the string.
std::string tokenDigest(std::string_view token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw Error("digest a bearer token: SHA-256 is not available");
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

BearerChecks::BearerChecks(BearerCheck check, Start start, Context checks, Now now, Rules rules)
    : check_(std::move(check)), start_(std::move(start)), checks_(std::move(checks)), now_(std::move(now)),
      rules_(rules), answers_(rules.remembered, rules.mostRemembered), turns_(rules.turns) {}

// An empty Ask means the callback has already been called and there is nothing to withdraw.
// Otherwise it is called later, possibly on another thread and even before this returns.
BearerChecks::Ask BearerChecks::ask(const std::string& token, const std::string& peer, Answered answered) {
  std::string digest = tokenDigest(token);
  std::vector<Handout> handouts;
  {
    std::unique_lock lock(mutex_);
    Clock::time_point now = now_();
    if (std::optional<BearerVerdict> known = answers_.find(digest, now)) {
      // Released before the callback, which may take long or ask again.
      lock.unlock();
      Handout handout;
      handout.verdict = std::move(*known);
      handout.askers.push_back({0, std::move(answered)});
      handOut(handout);
      return {};
    }
    auto [place, first] = asking_.try_emplace(digest);
    Ask asked{digest, nextAsk_++};
    try {
      place->second.askers.push_back({asked.id, std::move(answered)});
    } catch (...) {
      // An entry left without a check would make later askers join one that never runs.
      if (first) asking_.erase(place);
      throw;
    }
    // A later asker only joins the list; the check keeps the ID, peer and token of the first.
    if (!first) return asked;
    Asking& asking = place->second;
    asking.check = asked.id;
    asking.peer = peer;
    CheckTurn turn{peer, token, digest, now, asking.check};
    if (!checks_.done() && running_ < rules_.mostRunning && turns_.mayStart(peer)) {
      // The place is taken under the lock, before the thread starts, so that other askers cannot
      // exceed the limit meanwhile. runFailedToStart gives it back.
      ++running_;
      turns_.started(peer);
      asking.started = true;
      lock.unlock();
      startRun(turn);
      return asked;
    }
    bool waits = false;
    try {
      waits = !checks_.done() && turns_.wait(turn);
    } catch (...) {
      logging::recordCurrentErrorQuietly("put a bearer token's check in line");
    }
    if (waits) return asked;
    handouts.push_back({takeAskersWithLock(turn), BearerStanding::unknown});
  }
  handOut(handouts);
  return {};
}

// True means the callback was removed and will not be called. False means it was already taken or
// was never listed, so the caller must be ready for it to have run or to run still.
bool BearerChecks::withdraw(const Ask& ask) {
  if (!ask) return false;
  std::lock_guard lock(mutex_);
  auto place = asking_.find(ask.digest);
  if (place == asking_.end()) return false;
  Asking& asking = place->second;
  auto asker = std::find_if(asking.askers.begin(), asking.askers.end(), [&](const Asker& a) { return a.id == ask.id; });
  if (asker == asking.askers.end()) return false;
  asking.askers.erase(asker);
  // One that runs is left to end: cut short, it would free its place while
  // the platform still works on it, and lose its connection.
  if (asking.askers.empty() && !asking.started) {
    // Never sent: no one waits for what the platform would say.
    turns_.withdraw(asking.peer, ask.digest);
    asking_.erase(place);
  }
  return true;
}

void BearerChecks::startRun(const CheckTurn& turn) {
  bool started = false;
  try {
    // The lambda holds its own copy of the turn, because it may run after this call has returned.
    started = start_([this, turn] { run(turn); });
  } catch (...) {
    logging::recordCurrentErrorQuietly("start a bearer token's check");
  }
  if (!started) runFailedToStart(turn);
}

void BearerChecks::runFailedToStart(const CheckTurn& turn) {
  std::vector<Handout> handouts;
  {
    std::lock_guard lock(mutex_);
    --running_;
    turns_.ended(turn.peer);
    // Its askers may have left while it started.
    if (Asking* asking = askingWithLock(turn)) {
      // Back to not started, so that withdraw can take it out of the line again.
      asking->started = false;
      // While another check runs, its thread takes the turn when that check
      // ends; one that is being started and fails too answers the line.
      bool waits = false;
      try {
        waits = running_ > 0 && turns_.wait(turn);
      } catch (...) {
        logging::recordCurrentErrorQuietly("put a bearer token's check in line");
      }
      if (!waits) handouts.push_back({takeAskersWithLock(turn), BearerStanding::unknown});
    }
    // With no check running or starting, no thread is left to take the
    // turns that wait.
    if (running_ == 0) {
      for (Handout& stranded : takeLineWithLock()) handouts.push_back(std::move(stranded));
    }
  }
  handOut(handouts);
}

void BearerChecks::run(CheckTurn turn) {
  std::optional<CheckTurn> next = std::move(turn);
  while (next) {
    CheckTurn current = std::move(*next);
    // Moving out of an optional leaves it engaged. Without the reset, a throw from finish would
    // send the loop round again with a moved-from turn.
    next.reset();
    Finishing finishing;
    try {
      next = finish(current, check(current), finishing);
    } catch (...) {
      // Ends this thread's part, never the process.
      logging::recordCurrentErrorQuietly("check a bearer token with the platform");
      abandon(current, finishing);
    }
  }
}

BearerVerdict BearerChecks::check(const CheckTurn& turn) {
  // Time spent in line counts: with a time-out of 10 s and 4 s of waiting, the platform gets 6 s.
  Clock::duration left = turn.asked + rules_.checkTimeout - now_();
  {
    std::lock_guard lock(mutex_);
    Asking* asking = askingWithLock(turn);
    if (asking && asking->askers.empty()) {
      // Its askers left before it was sent: one who asks now gets a check
      // of its own.
      asking_.erase(turn.digest);
      return BearerStanding::unknown;
    }
    // The platform could not answer in time.
    if (!asking || checks_.done() || left < rules_.leastTimeLeft) return BearerStanding::unknown;
  }
  // A failed call becomes an unknown verdict, so the turn still ends through finish and its askers
  // get an answer.
  try {
    return check_(checks_.withTimeout(left), turn.token);
  } catch (...) {
    logging::recordCurrentError("check a bearer token with the platform");
    return BearerStanding::unknown;
  }
}

std::optional<CheckTurn> BearerChecks::finish(const CheckTurn& turn, const BearerVerdict& verdict,
                                              Finishing& finishing) {
  Handout handout{{}, verdict};
  std::vector<Handout> unknown;
  std::optional<CheckTurn> next;
  {
    std::lock_guard lock(mutex_);
    // Remembering the verdict and removing the entry happen under one lock, so no asker can slip
    // in between and miss both.
    answers_.remember(turn.digest, verdict, turn.asked);
    handout.askers = takeAskersWithLock(turn);
    // The two flags tell abandon how far this got, so that a turn is not ended twice if something
    // below throws.
    finishing.handedOut = true;
    turns_.ended(turn.peer);
    finishing.ended = true;
    if (checks_.done()) {
      unknown = takeLineWithLock();
    } else {
      // The thread hands its place straight to the next turn, so running_ stays as it is; it drops
      // only when there is none.
      next = turns_.next();
    }
    if (next) {
      // Marked before the lock is released, or withdraw could still treat the check as waiting and
      // erase it.
      asking_.at(next->digest).started = true;
    } else {
      threadEndsWithLock(unknown);
    }
  }
  handOut(handout);
  handOut(unknown);
  return next;
}

// Completes only what finish left undone, then gives up the thread's place. The askers get a
// default verdict, and a failure in here is logged, not thrown.
void BearerChecks::abandon(const CheckTurn& turn, const Finishing& finishing) noexcept {
  Handout handout;
  std::vector<Handout> unknown;
  try {
    std::lock_guard lock(mutex_);
    if (!finishing.handedOut) handout.askers = takeAskersWithLock(turn);
    if (!finishing.ended) turns_.ended(turn.peer);
    threadEndsWithLock(unknown);
  } catch (...) {
    logging::recordCurrentErrorQuietly("set a bearer token's check right after it failed");
  }
  handOut(handout);
  handOut(unknown);
}

// Only the last thread to end answers the line; while others run, they take the waiting turns
// themselves.
void BearerChecks::threadEndsWithLock(std::vector<Handout>& unknown) {
  --running_;
  if (running_ > 0) return;
  try {
    for (Handout& stranded : takeLineWithLock()) unknown.push_back(std::move(stranded));
  } catch (...) {
    logging::recordCurrentErrorQuietly("answer the bearer checks left in line");
  }
}

// The digest alone is not enough: if check 7 was answered and the token asked about again as 12, a
// leftover turn of check 7 must not touch the new entry.
BearerChecks::Asking* BearerChecks::askingWithLock(const CheckTurn& turn) {
  auto place = asking_.find(turn.digest);
  return place != asking_.end() && place->second.check == turn.check ? &place->second : nullptr;
}

// Taking the askers and erasing the entry in one step is what keeps a callback from being called
// twice.
std::vector<BearerChecks::Asker> BearerChecks::takeAskersWithLock(const CheckTurn& turn) {
  auto place = asking_.find(turn.digest);
  if (place == asking_.end() || place->second.check != turn.check) return {};
  std::vector<Asker> askers = std::move(place->second.askers);
  asking_.erase(place);
  return askers;
}

std::vector<BearerChecks::Handout> BearerChecks::takeLineWithLock() {
  std::vector<Handout> handouts;
  for (const CheckTurn& waiting : turns_.takeAll()) {
    handouts.push_back({takeAskersWithLock(waiting), BearerStanding::unknown});
  }
  return handouts;
}

void BearerChecks::handOut(std::vector<Handout>& handouts) noexcept {
  for (Handout& handout : handouts) handOut(handout);
}

// Each callback has its own try, so one that throws does not cost the others their answer.
void BearerChecks::handOut(Handout& handout) noexcept {
  for (Asker& asker : handout.askers) {
    try {
      asker.answered(handout.verdict);
    } catch (...) {
      logging::recordCurrentErrorQuietly("hand out a bearer token's verdict");
    }
  }
}

}  // namespace vorn::mcp
