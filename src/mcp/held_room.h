#pragma once

#include <cstddef>

#include <boost/beast/core/flat_buffer.hpp>

#include "mcp/room_budget.h"

// What a request being read holds past its allowances, with its room in the
// server's request memory, let go of together once the request is done.
namespace vorn::mcp {

class RequestParser;

// A body and its room. glibc keeps what a burst of large bodies freed until
// it is asked, so the last one out asks.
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

// Room for a head past its allowance, whose buffer then grows once to hold
// the whole of it. When the request is done, a buffer grown past what an
// idle connection keeps (by a large head or a long chunk line) shrinks back
// before the room is given back.
class HeldHead {
 public:
  HeldHead(boost::beast::flat_buffer& buffer, size_t idleCapacity) : buffer_(buffer), idleCapacity_(idleCapacity) {}
  ~HeldHead();
  HeldHead(const HeldHead&) = delete;
  HeldHead& operator=(const HeldHead&) = delete;

  void hold(RoomBudget::Room room, size_t bufferCapacity);

 private:
  boost::beast::flat_buffer& buffer_;
  size_t idleCapacity_;
  RoomBudget::Room room_;
};

}  // namespace vorn::mcp
