#pragma once

#include "tui/state/model.h"

// The messages of the status line and what the user has read of them.
namespace vorn::tui {

enum class StatusMessage { none, followEnd, err, notice };

// A key was pressed while the status line told the message. How the last
// follow ended is put down (dropFollowEnd). A message said after it is
// taken down, so that the end is told next; any other error stays, read.
void markRead(Model& m, StatusMessage told);
// Clears the error once it has been read. A load's reply tells that loads
// work again, which says nothing of an action that failed, and an error
// nobody has seen must not go unseen.
void clearReadError(Model& m);

}  // namespace vorn::tui
