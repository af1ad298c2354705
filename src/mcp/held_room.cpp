#include "mcp/held_room.h"

#include <utility>

#include "mcp/heap_release.h"
#include "mcp/http_request_parser.h"

namespace vorn::mcp {

namespace {

// A body this large leaves enough freed behind to be worth returning.
constexpr size_t kLargeBodyBytes = 1 << 20;

}  // namespace

HeldBody::~HeldBody() {
  bool large = parser_.body().size() >= kLargeBodyBytes;
  parser_.dropBody();
  room_ = {};
  if (large && budget_.held() == 0) returnFreePages();
}

HeldHead::~HeldHead() {
  if (buffer_.capacity() > idleCapacity_) buffer_.shrink_to_fit();
}

void HeldHead::hold(RoomBudget::Room room, size_t bufferCapacity) {
  room_ = std::move(room);
  buffer_.reserve(bufferCapacity);
}

}  // namespace vorn::mcp
