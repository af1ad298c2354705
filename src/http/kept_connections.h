#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>

namespace vorn::http {

class KeptConnections;

// One curl multi handle for one exchange at a time, and with it the
// connections it keeps open. Given back to its pool at the end, or cleaned
// up when it has none.
class LeasedMulti {
 public:
  // A multi handle of its own, cleaned up at the end: a fresh connection per
  // exchange.
  LeasedMulti();
  LeasedMulti(LeasedMulti&& other) noexcept;
  LeasedMulti& operator=(LeasedMulti&&) = delete;
  ~LeasedMulti();

  CURLM* get() const { return multi_; }

 private:
  friend class KeptConnections;
  LeasedMulti(CURLM* multi, std::shared_ptr<KeptConnections> pool);

  CURLM* multi_ = nullptr;
  std::shared_ptr<KeptConnections> pool_;
};

// Idle curl multi handles whose connection caches stay open between
// exchanges, so that repeated requests to one server share a connection
// instead of opening one each. curl allows a handle on one thread at a time;
// a lease holds it alone. Several threads may lease at once. Made with
// std::make_shared: a lease keeps its pool alive.
class KeptConnections : public std::enable_shared_from_this<KeptConnections> {
 public:
  // How many idle handles are kept by default: one per check thread of the
  // tool server.
  static constexpr size_t kDefaultIdle = 64;

  explicit KeptConnections(size_t maxIdle = kDefaultIdle);
  ~KeptConnections();
  KeptConnections(const KeptConnections&) = delete;
  KeptConnections& operator=(const KeptConnections&) = delete;

  // An idle handle, or a new one when none is idle. Throws "out of memory
  // starting a request" when curl cannot make one.
  LeasedMulti lease();
  // How many handles wait for the next lease.
  size_t idle() const;

 private:
  friend class LeasedMulti;
  // Keeps the handle for the next lease, or cleans it up when maxIdle wait
  // already.
  void giveBack(CURLM* multi);

  const size_t maxIdle_;
  mutable std::mutex mutex_;
  std::vector<CURLM*> idle_;
};

}  // namespace vorn::http
