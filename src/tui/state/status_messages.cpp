/*
 * Tracks which status line messages the user has seen, so that a later successful load can clear
 * an error that was read but not one that was missed.
 */
#include "tui/state/status_messages.h"

#include "tui/state/follow.h"

namespace vorn::tui {

void markRead(Model& m, StatusMessage told) {
  // Asked before the switch, because dropping the follow's end changes what it is asked about.
  const bool endWaits = saidSinceFollowEnd(m);
  switch (told) {
    case StatusMessage::followEnd:
      dropFollowEnd(m);
      break;
    case StatusMessage::err:
      if (endWaits) {
        m.err.reset();
      } else {
        m.errRead = m.err;
      }
      break;
    case StatusMessage::notice:
      if (endWaits) m.notice.clear();
      break;
    case StatusMessage::none:
      break;
  }
}

void clearReadError(Model& m) {
  // Compares pointers, not texts: a new error with the same wording is another object and stays
  // until it is read itself.
  if (m.err != m.errRead) return;
  m.err.reset();
  m.errRead.reset();
}

}  // namespace vorn::tui
