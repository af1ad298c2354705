/*
 * Keeps waiting checks in one queue per peer and a rotation of peer names that decides whose queue
 * is served next. A peer's name stands in the rotation exactly while its queue holds turns, and
 * its record lasts while it has checks running or waiting. Taking a turn moves it from the waiting
 * count to the peer's running count, which a later call for its end must lower.
 */
#include "mcp/check_turns.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorn::mcp {

CheckTurns::CheckTurns(Limits limits) : limits_(limits) {}

bool CheckTurns::mayStart(const std::string& peer) const {
  auto known = peers_.find(peer);
  return known == peers_.end() || known->second.running < limits_.runningPerPeer;
}

void CheckTurns::started(const std::string& peer) { ++peers_[peer].running; }

void CheckTurns::ended(const std::string& peer) {
  // Needs an earlier start counted for this peer, directly or by taking a turn: at() throws for an
  // unknown peer, and the count is unsigned.
  --peers_.at(peer).running;
  forgetIfIdle(peer);
}

bool CheckTurns::wait(CheckTurn turn) {
  if (waiting_ >= limits_.waiting) return false;
  auto [known, added] = peers_.try_emplace(turn.peer);
  Peer& peer = known->second;
  if (peer.waiting.size() >= limits_.waitingPerPeer) return false;
  // Left as it was when an allocation fails.
  try {
    // The name is copied into the rotation before the turn, which owns it, is moved away.
    if (peer.waiting.empty()) rotation_.push_back(turn.peer);
    try {
      peer.waiting.push_back(std::move(turn));
    } catch (...) {
      if (peer.waiting.empty()) rotation_.pop_back();
      throw;
    }
  } catch (...) {
    // Only a record made by this call goes; an older one may hold a running count.
    if (added) peers_.erase(known);
    throw;
  }
  ++waiting_;
  return true;
}

std::optional<CheckTurn> CheckTurns::next() {
  // A peer at its limit keeps its place, to be served first once it may.
  auto served = std::find_if(rotation_.begin(), rotation_.end(), [this](const std::string& peer) {
    return peers_.at(peer).running < limits_.runningPerPeer;
  });
  if (served == rotation_.end()) return std::nullopt;
  Peer& peer = peers_.at(*served);
  CheckTurn turn = std::move(peer.waiting.front());
  peer.waiting.pop_front();
  --waiting_;
  ++peer.running;
  // Moved to the back rather than copied there: nothing to allocate.
  if (!peer.waiting.empty()) {
    // With A at its limit in the rotation A, B, C, B is served, and if it has more waiting the
    // order becomes A, C, B.
    rotation_.splice(rotation_.end(), rotation_, served);
  } else {
    rotation_.erase(served);
  }
  return turn;
}

bool CheckTurns::withdraw(const std::string& peer, const std::string& digest) {
  auto known = peers_.find(peer);
  if (known == peers_.end()) return false;
  std::deque<CheckTurn>& waiting = known->second.waiting;
  auto turn = std::find_if(waiting.begin(), waiting.end(), [&](const CheckTurn& t) { return t.digest == digest; });
  if (turn == waiting.end()) return false;
  waiting.erase(turn);
  --waiting_;
  if (waiting.empty()) rotation_.remove(peer);
  forgetIfIdle(peer);
  return true;
}

std::vector<CheckTurn> CheckTurns::takeAll() {
  std::vector<CheckTurn> turns;
  for (const std::string& name : rotation_) {
    Peer& peer = peers_.at(name);
    std::move(peer.waiting.begin(), peer.waiting.end(), std::back_inserter(turns));
    peer.waiting.clear();
    // Peers with checks still running keep their records, so that the end of those checks finds
    // its count.
    forgetIfIdle(name);
  }
  rotation_.clear();
  waiting_ = 0;
  return turns;
}

void CheckTurns::forgetIfIdle(const std::string& peer) {
  auto known = peers_.find(peer);
  if (known != peers_.end() && known->second.running == 0 && known->second.waiting.empty()) peers_.erase(known);
}

}  // namespace vorn::mcp
