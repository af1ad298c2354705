#include "mcp/held_room.h"

#include <utility>

#include "mcp/heap_release.h"
#include "mcp/http_request_parser.h"

namespace vorn::mcp {

namespace {

// A body this large leaves enough freed behind to be worth returning; so
// does any head past its allowance, whose fields are many small blocks.
constexpr size_t kLargeBodyBytes = 1 << 20;

void giveBack(RoomBudget& budget, RoomBudget::Room& room, bool large) {
  room = {};
  if (large && budget.held() == 0) returnFreePages();
}

}  // namespace

HeldBody::~HeldBody() {
  bool large = parser_.body().size() >= kLargeBodyBytes;
  parser_.dropBody();
  giveBack(budget_, room_, large);
}

HeldHead::~HeldHead() {
  if (buffer_.capacity() > idleCapacity_) buffer_.shrink_to_fit();
  giveBack(budget_, room_, holdsRoom());
}

}  // namespace vorn::mcp
