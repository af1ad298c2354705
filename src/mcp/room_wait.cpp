#include "mcp/room_wait.h"

#include <memory>
#include <variant>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vorn::mcp {

namespace net = boost::asio;

namespace {

// A place in the budget's line, left when it is dropped, with any room it
// was given meanwhile.
class TurnInLine {
 public:
  TurnInLine(RoomBudget& budget, std::shared_ptr<RoomBudget::Turn> turn) : budget_(budget), turn_(std::move(turn)) {}
  ~TurnInLine() {
    if (turn_) budget_.take(turn_);
  }
  TurnInLine(const TurnInLine&) = delete;
  TurnInLine& operator=(const TurnInLine&) = delete;

  bool given() const { return turn_->given(); }
  RoomBudget::Room take() { return budget_.take(std::exchange(turn_, nullptr)); }

 private:
  RoomBudget& budget_;
  std::shared_ptr<RoomBudget::Turn> turn_;
};

}  // namespace

net::awaitable<RoomBudget::Room> awaitRoom(RoomBudget& budget, size_t units, net::steady_timer& wake,
                                           std::function<void()> wakeUp, std::chrono::steady_clock::time_point deadline,
                                           std::function<bool()> keepWaiting, std::string owner) {
  auto asked = budget.ask(units, std::move(wakeUp), std::move(owner));
  if (auto* room = std::get_if<RoomBudget::Room>(&asked)) co_return std::move(*room);
  TurnInLine turn(budget, std::get<std::shared_ptr<RoomBudget::Turn>>(std::move(asked)));
  wake.expires_at(deadline);
  // A cancel left over from an earlier turn wakes it too early: it waits on.
  while (!turn.given() && std::chrono::steady_clock::now() < deadline && keepWaiting()) {
    boost::system::error_code ignored;
    co_await wake.async_wait(net::redirect_error(net::use_awaitable, ignored));
  }
  co_return turn.take();
}

}  // namespace vorn::mcp
