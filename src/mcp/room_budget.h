#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vorn::mcp {

// Room that all of a server's connections share, in units of what it
// bounds: bytes of the bodies and large heads being read, so that more
// connections mean more waiting, never more memory; or connection slots.
// Room is handed out in the order it was asked for; a request as large as
// the whole budget still gets it, alone. Room may be asked for on behalf of
// an owner (the caller a body comes from), who then takes no more than a
// share of it while that would leave less than a share free for others:
// one caller cannot shut the others out. A share is the limit divided among
// the owners that hold room and a few spare shares, so that it shrinks as
// more owners hold room and some stays free for one that holds none.
// Thread-safe.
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
    // and no one is in line before, as ask would; false, holding as before,
    // otherwise or when this holds no room.
    bool grow(size_t more);

   private:
    friend class RoomBudget;
    Room(RoomBudget* budget, size_t units, std::string owner)
        : budget_(budget), units_(units), owner_(std::move(owner)) {}

    RoomBudget* budget_ = nullptr;
    size_t units_ = 0;
    std::string owner_;
  };

  // A place in the line for room.
  class Turn {
   public:
    Turn(size_t units, std::function<void()> given, std::string owner)
        : units_(units), given_(std::move(given)), owner_(std::move(owner)) {}

    // Whether its room was given and not yet taken.
    bool given() const { return granted_; }

   private:
    friend class RoomBudget;
    size_t units_;
    std::function<void()> given_;  // under the budget's lock
    std::string owner_;
    std::atomic<bool> granted_{false};
  };

  // `spareShares`: the shares kept beside those of the owners holding room;
  // none holds no owner back.
  explicit RoomBudget(size_t limit, size_t spareShares = 0);
  RoomBudget(const RoomBudget&) = delete;
  RoomBudget& operator=(const RoomBudget&) = delete;

  // Room for `units` (at most the limit) at once when it is free, the owner
  // may take it and no one who may is in line before; otherwise a place in
  // line, and once the room is given, `given` is called on the thread that
  // freed it, without a lock held. No owner (empty) stands for no caller in
  // particular, whose room is never held back for others.
  std::variant<Room, std::shared_ptr<Turn>> ask(size_t units, std::function<void()> given, std::string owner = {});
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
  // Takes the units for the owner when they are free, it may take them and
  // no turn that may is in line before.
  bool takeAtOnce(size_t units, const std::string& owner);
  bool takeWithLock(size_t units, const std::string& owner);
  // Whether the owner may take that many more units now: up to its share,
  // any amount while it holds nothing, and past its share only while a
  // share stays free.
  bool mayTakeWithLock(size_t units, const std::string& owner) const;
  size_t shareWithLock() const { return limit_ / (heldByOwner_.size() + spareShares_); }
  void holdWithLock(size_t units, const std::string& owner);
  void giveBack(size_t units, const std::string& owner);
  // Gives room, in the line's order, to the turns that may take it and
  // fit, up to the first that may and does not fit; gives the calls to
  // make once the lock is let go.
  std::vector<std::function<void()>> grantWithLock();
  size_t fitted(size_t units) const { return units < limit_ ? units : limit_; }

  const size_t limit_;
  const size_t spareShares_;
  mutable std::mutex mutex_;
  size_t held_ = 0;
  size_t peak_ = 0;
  std::unordered_map<std::string, size_t> heldByOwner_;  // owners that hold any
  std::deque<std::shared_ptr<Turn>> line_;
};

}  // namespace vorn::mcp
