#pragma once

#include <cstddef>

#include <boost/beast/core/flat_buffer.hpp>

#include "mcp/room_budget.h"

// What a request being read holds past its allowances, with its room in the
// server's request memory, let go of together once the request is done.
// glibc keeps what a burst of large requests freed until it is asked, so the
// last large one out asks.
namespace vorn::mcp {

class RequestParser;

// A body and its room.
class HeldBody {
 public:
  HeldBody(RequestParser& parser, RoomBudget& budget) : parser_(parser), budget_(budget) {}
  ~HeldBody();
  HeldBody(const HeldBody&) = delete;
  HeldBody& operator=(const HeldBody&) = delete;

  void hold(RoomBudget::Room room) { room_ = std::move(room); }

 private:
  RequestParser& parser_;
  RoomBudget& budget_;
  RoomBudget::Room room_;
};

// The room of a head past its allowance, taken in steps as it grows. Made
// before the head's parser, so that it outlasts what the parser holds. When
// the request is done, a buffer grown past what an idle connection keeps (by
// a large field or a long chunk line) shrinks back before the room is given
// back.
class HeldHead {
 public:
  HeldHead(boost::beast::flat_buffer& buffer, RoomBudget& budget, size_t idleCapacity)
      : buffer_(buffer), budget_(budget), idleCapacity_(idleCapacity) {}
  ~HeldHead();
  HeldHead(const HeldHead&) = delete;
  HeldHead& operator=(const HeldHead&) = delete;

  size_t units() const { return room_.units(); }
  bool holdsRoom() const { return static_cast<bool>(room_); }
  void hold(RoomBudget::Room room) { room_ = std::move(room); }
  // Takes more room at once when it is free; see RoomBudget::Room::grow.
  bool grow(size_t units) { return room_.grow(units); }

 private:
  boost::beast::flat_buffer& buffer_;
  RoomBudget& budget_;
  size_t idleCapacity_;
  RoomBudget::Room room_;
};

}  // namespace vorn::mcp
