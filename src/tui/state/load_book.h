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
// The reply of a failed load, taken from the exception being handled.
ErrMsg loadFailure(const Origin& origin);

}  // namespace vorn::tui
