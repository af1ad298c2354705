#include "mcp/room_budget.h"

#include <algorithm>
#include <utility>

namespace vorn::mcp {

RoomBudget::Room::Room(Room&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), units_(std::exchange(other.units_, 0)) {}

RoomBudget::Room& RoomBudget::Room::operator=(Room&& other) noexcept {
  if (this != &other) {
    if (budget_) budget_->giveBack(units_);
    budget_ = std::exchange(other.budget_, nullptr);
    units_ = std::exchange(other.units_, 0);
  }
  return *this;
}

RoomBudget::Room::~Room() {
  if (budget_) budget_->giveBack(units_);
}

bool RoomBudget::Room::grow(size_t more) {
  if (!budget_ || !budget_->takeAtOnce(more)) return false;
  units_ += more;
  return true;
}

RoomBudget::RoomBudget(size_t limit) : limit_(limit) {}

std::variant<RoomBudget::Room, std::shared_ptr<RoomBudget::Turn>> RoomBudget::ask(size_t units,
                                                                                  std::function<void()> given) {
  units = fitted(units);
  std::lock_guard lock(mutex_);
  if (takeWithLock(units)) return Room(this, units);
  line_.push_back(std::make_shared<Turn>(units, std::move(given)));
  return line_.back();
}

RoomBudget::Room RoomBudget::take(const std::shared_ptr<Turn>& turn) {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    if (turn->granted_) {
      turn->granted_ = false;
      return Room(this, turn->units_);
    }
    auto place = std::find(line_.begin(), line_.end(), turn);
    if (place == line_.end()) return {};
    bool first = place == line_.begin();
    line_.erase(place);
    turn->given_ = nullptr;
    // Those behind it may have waited only for it to go.
    if (first) calls = grantWithLock();
  }
  for (auto& call : calls) call();
  return {};
}

bool RoomBudget::takeAtOnce(size_t units) {
  std::lock_guard lock(mutex_);
  return takeWithLock(units);
}

bool RoomBudget::takeWithLock(size_t units) {
  if (!line_.empty() || units > limit_ - held_) return false;
  held_ += units;
  peak_ = std::max(peak_, held_);
  return true;
}

void RoomBudget::giveBack(size_t units) {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    held_ -= units;
    calls = grantWithLock();
  }
  for (auto& call : calls) call();
}

std::vector<std::function<void()>> RoomBudget::grantWithLock() {
  std::vector<std::function<void()>> calls;
  while (!line_.empty() && line_.front()->units_ <= limit_ - held_) {
    std::shared_ptr<Turn> turn = std::move(line_.front());
    line_.pop_front();
    held_ += turn->units_;
    peak_ = std::max(peak_, held_);
    turn->granted_ = true;
    if (turn->given_) calls.push_back(std::move(turn->given_));
    turn->given_ = nullptr;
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

size_t RoomBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return line_.size();
}

}  // namespace vorn::mcp
