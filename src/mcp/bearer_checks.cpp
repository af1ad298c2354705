#include "mcp/bearer_checks.h"

#include <openssl/evp.h>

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

BearerChecks::BearerChecks(BearerCheck check, Start start, Context checks, Rules rules)
    : check_(std::move(check)), start_(std::move(start)), checks_(std::move(checks)), rules_(rules) {}

void BearerChecks::ask(const std::string& token, Clock::time_point now, Answered answered) {
  std::string digest = tokenDigest(token);
  {
    std::unique_lock lock(mutex_);
    if (auto known = answers_.find(digest); known != answers_.end() && now < known->second.until) {
      BearerStanding standing = known->second.standing;
      lock.unlock();
      answered(standing);
      return;
    }
    auto [waiting, first] = waiting_.try_emplace(digest);
    waiting->second.push_back(std::move(answered));
    if (!first) return;
  }
  bool started = start_([this, token, digest, now] { answer(digest, now, check(token)); });
  if (!started) answer(digest, now, BearerStanding::unknown);
}

BearerStanding BearerChecks::check(const std::string& token) const {
  try {
    return check_(checks_.withTimeout(rules_.checkTimeout), token);
  } catch (...) {
    logging::recordCurrentError("check a bearer token with the platform");
    return BearerStanding::unknown;
  }
}

void BearerChecks::answer(const std::string& digest, Clock::time_point asked, BearerStanding standing) {
  std::vector<Answered> waiting;
  {
    std::lock_guard lock(mutex_);
    auto place = waiting_.find(digest);
    waiting = std::move(place->second);
    waiting_.erase(place);
    if (standing != BearerStanding::unknown) rememberWithLock(digest, {standing, asked + rules_.remembered}, asked);
  }
  for (auto& answered : waiting) answered(standing);
}

void BearerChecks::rememberWithLock(const std::string& digest, Answer answer, Clock::time_point now) {
  while (!expiries_.empty() && (expiries_.front().second <= now || answers_.size() >= rules_.mostRemembered)) {
    auto& [oldest, until] = expiries_.front();
    if (auto known = answers_.find(oldest); known != answers_.end() && known->second.until == until) {
      answers_.erase(known);
    }
    expiries_.pop_front();
  }
  answers_.insert_or_assign(digest, answer);
  expiries_.emplace_back(digest, answer.until);
}

}  // namespace vorn::mcp
