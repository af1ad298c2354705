#pragma once

#include <utility>  // before Asio, whose awaitable needs std::exchange

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include "mcp/room_budget.h"

namespace vorn::mcp {

// Room for `units` from the budget, for the owner (see RoomBudget::ask): at
// once when it is free, else once the budget gives it. Meanwhile the
// awaiting coroutine sleeps on `wake`, a timer of its own, which `wakeUp`
// (called by the budget as it gives the room, on the thread that freed it)
// must cancel on the timer's executor.
// `keepWaiting` is asked before each wait, and may act to free room; the
// result is empty when the deadline passes or it says no first, and a place
// left in line is given up.
boost::asio::awaitable<RoomBudget::Room> awaitRoom(RoomBudget& budget, size_t units, boost::asio::steady_timer& wake,
                                                   std::function<void()> wakeUp,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   std::function<bool()> keepWaiting, std::string owner = {});

}  // namespace vorn::mcp
