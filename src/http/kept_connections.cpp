#include "http/kept_connections.h"

#include <utility>

#include "base/error.h"
#include "http/curl_library.h"

namespace vorn::http {

namespace {

CURLM* newMulti() {
  CURLM* multi = curl().multi_init();
  if (multi == nullptr) throw Error("out of memory starting a request");
  return multi;
}

}  // namespace

LeasedMulti::LeasedMulti() : multi_(newMulti()) {}

LeasedMulti::LeasedMulti(CURLM* multi, std::shared_ptr<KeptConnections> pool)
    : multi_(multi), pool_(std::move(pool)) {}

LeasedMulti::LeasedMulti(LeasedMulti&& other) noexcept
    : multi_(std::exchange(other.multi_, nullptr)), pool_(std::move(other.pool_)) {}

LeasedMulti::~LeasedMulti() {
  if (multi_ == nullptr) return;
  if (pool_) {
    pool_->giveBack(multi_);
  } else {
    curl().multi_cleanup(multi_);
  }
}

KeptConnections::KeptConnections(size_t maxIdle) : maxIdle_(maxIdle) {
  // giveBack runs in destructors: it must not need to allocate.
  idle_.reserve(maxIdle_);
}

KeptConnections::~KeptConnections() {
  for (CURLM* multi : idle_) curl().multi_cleanup(multi);
}

LeasedMulti KeptConnections::lease() {
  std::shared_ptr<KeptConnections> self = shared_from_this();
  CURLM* multi = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The last one given back: its connections are the least likely to
    // have been closed by the server meanwhile.
    if (!idle_.empty()) {
      multi = idle_.back();
      idle_.pop_back();
    }
  }
  // Made outside the lock: other leases need not wait for it.
  if (multi == nullptr) multi = newMulti();
  return LeasedMulti(multi, std::move(self));
}

size_t KeptConnections::idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void KeptConnections::giveBack(CURLM* multi) {
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < maxIdle_) {
      idle_.push_back(multi);
      return;
    }
  }
  // Its connections close here, outside the lock.
  curl().multi_cleanup(multi);
}

}  // namespace vorn::http
