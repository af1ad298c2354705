/*
 * Counts the units handed out against a limit and lines up the requests that cannot be met at
 * once. Units given back, or a turn that leaves the line, let the turns behind it be tried again.
 * A granted turn's units count as held from that moment, until take passes them to a Room, whose
 * destructor returns them. Callbacks are gathered under the mutex and called after it is released,
 * so they may call the budget again.
 */
#include "mcp/room_budget.h"

#include <algorithm>
#include <utility>

namespace vorn::mcp {

// The source is left without a budget, so its destructor returns nothing and the units go back
// once.
RoomBudget::Room::Room(Room&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), units_(std::exchange(other.units_, 0)),
      owner_(std::move(other.owner_)) {}

RoomBudget::Room& RoomBudget::Room::operator=(Room&& other) noexcept {
  if (this != &other) {
    if (budget_) budget_->giveBack(units_, owner_);
    budget_ = std::exchange(other.budget_, nullptr);
    units_ = std::exchange(other.units_, 0);
    owner_ = std::move(other.owner_);
  }
  return *this;
}

RoomBudget::Room::~Room() {
  if (budget_) budget_->giveBack(units_, owner_);
}

bool RoomBudget::Room::grow(size_t more) {
  if (!budget_ || !budget_->takeAtOnce(more, owner_)) return false;
  units_ += more;
  return true;
}

RoomBudget::RoomBudget(size_t limit, size_t spareShares) : limit_(limit), spareShares_(spareShares) {}

std::variant<RoomBudget::Room, std::shared_ptr<RoomBudget::Turn>> RoomBudget::ask(size_t units,
                                                                                  std::function<void()> given,
                                                                                  std::string owner) {
  // With a limit of 100, a request for 250 becomes one for 100; uncut, it could never fit.
  units = fitted(units);
  std::lock_guard lock(mutex_);
  if (takeWithLock(units, owner)) return Room(this, units, std::move(owner));
  line_.push_back(std::make_shared<Turn>(units, std::move(given), std::move(owner)));
  return line_.back();
}

RoomBudget::Room RoomBudget::take(const std::shared_ptr<Turn>& turn) {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    // A granted turn has already left the line with its units counted, so the Room just takes them
    // over. Clearing the flag makes a second take come back empty.
    if (turn->granted_) {
      turn->granted_ = false;
      return Room(this, turn->units_, turn->owner_);
    }
    auto place = std::find(line_.begin(), line_.end(), turn);
    if (place == line_.end()) return {};
    line_.erase(place);
    turn->given_ = nullptr;
    // Those behind it may have waited only for it to go.
    calls = grantWithLock();
  }
  for (auto& call : calls) call();
  return {};
}

bool RoomBudget::takeAtOnce(size_t units, const std::string& owner) {
  std::lock_guard lock(mutex_);
  return takeWithLock(units, owner);
}

bool RoomBudget::takeWithLock(size_t units, const std::string& owner) {
  // Written as a subtraction, which cannot wrap while held_ stays within limit_, whereas adding to
  // held_ could overflow.
  if (units > limit_ - held_ || !mayTakeWithLock(units, owner)) return false;
  // A turn that may take room waits only for room, which it gets first.
  bool waitsBefore = std::any_of(line_.begin(), line_.end(),
                                 [&](const auto& turn) { return mayTakeWithLock(turn->units_, turn->owner_); });
  if (waitsBefore) return false;
  holdWithLock(units, owner);
  return true;
}

bool RoomBudget::mayTakeWithLock(size_t units, const std::string& owner) const {
  if (owner.empty() || spareShares_ == 0) return true;
  auto holding = heldByOwner_.find(owner);
  if (holding == heldByOwner_.end()) return true;
  // With a limit of 100, two owners holding and two spare shares, a share is 25. An owner holding
  // 20 may take 5 more freely, but 10 more only if at least 35 are free.
  size_t share = shareWithLock();
  if (holding->second + units <= share) return true;
  size_t free = limit_ - held_;
  return units <= free && free - units >= share;
}

void RoomBudget::holdWithLock(size_t units, const std::string& owner) {
  held_ += units;
  peak_ = std::max(peak_, held_);
  if (!owner.empty()) heldByOwner_[owner] += units;
}

void RoomBudget::giveBack(size_t units, const std::string& owner) {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    held_ -= units;
    if (!owner.empty()) {
      auto holding = heldByOwner_.find(owner);
      holding->second -= units;
      // The number of entries sets the size of a share, so an owner left at zero would keep
      // shrinking everyone's.
      if (holding->second == 0) heldByOwner_.erase(holding);
    }
    calls = grantWithLock();
  }
  for (auto& call : calls) call();
}

std::vector<std::function<void()>> RoomBudget::grantWithLock() {
  std::vector<std::function<void()>> calls;
  for (auto place = line_.begin(); place != line_.end();) {
    Turn& turn = **place;
    if (!mayTakeWithLock(turn.units_, turn.owner_)) {
      // Its owner holds its share: those behind it go first.
      ++place;
      continue;
    }
    // Stops instead of skipping: with 40 free, a turn for 60 keeps a later one for 10 waiting, or
    // small requests could pass it forever.
    if (turn.units_ > limit_ - held_) break;
    // Held before its waiter wakes, so nobody else takes the units, and the next turn's share is
    // worked out with them counted.
    holdWithLock(turn.units_, turn.owner_);
    turn.granted_ = true;
    if (turn.given_) calls.push_back(std::move(turn.given_));
    turn.given_ = nullptr;
    // The line may own the last reference, so `turn` must not be used after this.
    place = line_.erase(place);
  }
  return calls;
}

size_t RoomBudget::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

size_t RoomBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

// Granted turns that are not yet taken are out of the line: they count in held, not here.
size_t RoomBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return line_.size();
}

}  // namespace vorn::mcp
