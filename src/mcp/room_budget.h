#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace vorn::mcp {

// Room that all of a server's connections share, in units of what it
// bounds: bytes of the bodies and large heads being read, so that more
// connections mean more waiting, never more memory; or connection slots.
// Room is handed out in the order it was asked for; a request as large as
// the whole budget still gets it, alone. Thread-safe.
class RoomBudget {
 public:
  // Room held for one request or connection, given back when it is dropped.
  class Room {
   public:
    Room() = default;
    Room(Room&& other) noexcept;
    Room& operator=(Room&& other) noexcept;
    ~Room();

    explicit operator bool() const { return budget_ != nullptr; }
    size_t units() const { return units_; }
    // Takes `more` units from the same budget at once when they are free
    // and no one waits in line, as ask would; false, holding as before,
    // otherwise or when this holds no room.
    bool grow(size_t more);

   private:
    friend class RoomBudget;
    Room(RoomBudget* budget, size_t units) : budget_(budget), units_(units) {}

    RoomBudget* budget_ = nullptr;
    size_t units_ = 0;
  };

  // A place in the line for room.
  class Turn {
   public:
    Turn(size_t units, std::function<void()> given) : units_(units), given_(std::move(given)) {}

    // Whether its room was given and not yet taken.
    bool given() const { return granted_; }

   private:
    friend class RoomBudget;
    size_t units_;
    std::function<void()> given_;  // under the budget's lock
    std::atomic<bool> granted_{false};
  };

  explicit RoomBudget(size_t limit);
  RoomBudget(const RoomBudget&) = delete;
  RoomBudget& operator=(const RoomBudget&) = delete;

  // Room for `units` (at most the limit) at once when it is free and no one
  // is in line before; otherwise a place in line, and once the room is
  // given, `given` is called on the thread that freed it, without a lock
  // held.
  std::variant<Room, std::shared_ptr<Turn>> ask(size_t units, std::function<void()> given);
  // The room the turn was given; when none was, the turn leaves the line
  // and the result is empty.
  Room take(const std::shared_ptr<Turn>& turn);

  size_t limit() const { return limit_; }
  size_t held() const;
  // The most units held at once so far.
  size_t peak() const;
  // How many turns are waiting for room.
  size_t waiting() const;

 private:
  // Takes the units when they are free and no one waits in line.
  bool takeAtOnce(size_t units);
  bool takeWithLock(size_t units);
  void giveBack(size_t units);
  // Gives room to the turns at the head of the line that now fit; gives the
  // calls to make once the lock is let go.
  std::vector<std::function<void()>> grantWithLock();
  size_t fitted(size_t units) const { return units < limit_ ? units : limit_; }

  const size_t limit_;
  mutable std::mutex mutex_;
  size_t held_ = 0;
  size_t peak_ = 0;
  std::deque<std::shared_ptr<Turn>> line_;
};

}  // namespace vorn::mcp
