#pragma once

#include "tui/state/model.h"

namespace vorn::tui {

// Every loader stamps the reply it will give with startLoad when it is made;
// update settles each reply (settleLoad) before it takes anything from it.

// Stamps a load of the given kind with what the view shows now and counts it
// as in flight.
Origin startLoad(Model& m, Load kind);
// Counts the reply of a load in; true when it still belongs to what the view
// shows and no newer reply of its kind was taken in.
bool settleLoad(Model& m, const Origin& origin);
bool loadInFlight(const Model& m, Load kind);
// Whether a load that can end the loading mark is still out (every kind
// but the header, which never touches it).
bool replyAwaited(const Model& m);
// The task of a load whose run gives its reply; should run throw, the reply
// is an ErrMsg of the error for the same origin.
Task loadTask(const Origin& origin, std::function<Msg(const Context&)> run);

}  // namespace vorn::tui
