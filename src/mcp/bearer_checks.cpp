#include "mcp/bearer_checks.h"

#include <openssl/evp.h>

#include <utility>

#include "base/error.h"
#include "base/logger.h"

namespace vorn::mcp {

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

void BearerChecks::ask(const std::string& token, const std::string& peer, Answered answered) {
  std::string digest = tokenDigest(token);
  std::vector<Handout> handouts;
  {
    std::unique_lock lock(mutex_);
    Clock::time_point now = now_();
    if (std::optional<BearerVerdict> known = answers_.find(digest, now)) {
      lock.unlock();
      answered(*known);
      return;
    }
    auto [askers, first] = askers_.try_emplace(digest);
    askers->second.push_back(std::move(answered));
    if (!first) return;
    CheckTurn turn{peer, token, digest, now};
    if (!checks_.done() && running_ < rules_.mostRunning && turns_.mayStart(peer)) {
      ++running_;
      turns_.started(peer);
      lock.unlock();
      startRun(turn);
      return;
    }
    if (!checks_.done() && turns_.wait(turn)) return;
    handouts.push_back(takeAskersWithLock(digest, BearerStanding::unknown));
  }
  handOut(handouts);
}

void BearerChecks::startRun(const CheckTurn& turn) {
  if (!start_([this, turn] { run(turn); })) runFailedToStart(turn);
}

void BearerChecks::runFailedToStart(const CheckTurn& turn) {
  std::vector<Handout> handouts;
  {
    std::lock_guard lock(mutex_);
    --running_;
    turns_.ended(turn.peer);
    // A thread whose run has ended may hold its place among the threads for
    // a moment: while another run goes on, it takes the turn when its check
    // ends.
    if (running_ > 0 && turns_.wait(turn)) return;
    handouts.push_back(takeAskersWithLock(turn.digest, BearerStanding::unknown));
  }
  handOut(handouts);
}

void BearerChecks::run(CheckTurn turn) {
  for (std::optional<CheckTurn> next = std::move(turn); next;) next = finish(*next, check(*next));
}

BearerVerdict BearerChecks::check(const CheckTurn& turn) const {
  Clock::duration left = turn.asked + rules_.checkTimeout - now_();
  if (left <= Clock::duration::zero() || checks_.done()) return BearerStanding::unknown;
  try {
    return check_(checks_.withTimeout(left), turn.token);
  } catch (...) {
    logging::recordCurrentError("check a bearer token with the platform");
    return BearerStanding::unknown;
  }
}

std::optional<CheckTurn> BearerChecks::finish(const CheckTurn& turn, const BearerVerdict& verdict) {
  std::vector<Handout> handouts;
  std::optional<CheckTurn> next;
  {
    std::lock_guard lock(mutex_);
    answers_.remember(turn.digest, verdict, turn.asked);
    handouts.push_back(takeAskersWithLock(turn.digest, verdict));
    turns_.ended(turn.peer);
    if (checks_.done()) {
      for (const CheckTurn& waiting : turns_.takeAll()) {
        handouts.push_back(takeAskersWithLock(waiting.digest, BearerStanding::unknown));
      }
    } else {
      next = turns_.next();
    }
    if (!next) --running_;
  }
  handOut(handouts);
  return next;
}

BearerChecks::Handout BearerChecks::takeAskersWithLock(const std::string& digest, BearerVerdict verdict) {
  auto place = askers_.find(digest);
  Handout handout{std::move(place->second), std::move(verdict)};
  askers_.erase(place);
  return handout;
}

void BearerChecks::handOut(std::vector<Handout>& handouts) {
  for (Handout& handout : handouts) {
    for (Answered& answered : handout.askers) answered(handout.verdict);
  }
}

}  // namespace vorn::mcp
