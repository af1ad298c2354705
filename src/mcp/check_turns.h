#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::mcp {

// A check of a bearer token that waits for its turn: for the peer address
// that asked, since when.
struct CheckTurn {
  using Clock = std::chrono::steady_clock;

  std::string peer;
  std::string token;
  std::string digest;
  Clock::time_point asked;
  uint64_t check = 0;  // which check of the token, told apart from a later one
};

// The checks of bearer tokens that could not start yet, served in turn
// between peers: each peer's in the order they came, the peers taking turns,
// so that a crowd from one address cannot keep the others waiting. A peer
// runs at most `runningPerPeer` checks at once; one beyond that waits even
// while threads are free. Not thread-safe: its owner holds a lock around it.
class CheckTurns {
 public:
  struct Limits {
    size_t runningPerPeer = 8;
    size_t waitingPerPeer = 256;
    size_t waiting = 4096;  // of all peers together
  };

  explicit CheckTurns(Limits limits);

  // Whether the peer runs fewer checks than it may.
  bool mayStart(const std::string& peer) const;
  // Counts a check of the peer as running until it has ended.
  void started(const std::string& peer);
  void ended(const std::string& peer);

  // Puts the turn in line behind the peer's others; false, leaving the line
  // as it was, when the peer's line or the whole line is full.
  bool wait(CheckTurn turn);
  // The first turn of the next peer in line that may start one, counted as
  // running from now; none when no peer in line may. Allocates nothing, so
  // that a thread ending its check can always take it.
  std::optional<CheckTurn> next();
  // Drops the peer's turn for the digest from the line, when it waits
  // there: no one waits for its verdict any more. Whether it did.
  bool withdraw(const std::string& peer, const std::string& digest);
  // Empties the line: every turn that waited, each peer's in order.
  std::vector<CheckTurn> takeAll();
  size_t waiting() const { return waiting_; }

 private:
  struct Peer {
    size_t running = 0;
    std::deque<CheckTurn> waiting;
  };

  void forgetIfIdle(const std::string& peer);

  Limits limits_;
  std::unordered_map<std::string, Peer> peers_;  // those with checks running or waiting
  std::list<std::string> rotation_;              // peers with turns waiting, the next served first
  size_t waiting_ = 0;
};

}  // namespace vorn::mcp
