/*
 * Only a change after a first frame can set owed_, so last_ holds a time whenever owedAt adds the
 * interval to it.
 */
#include "tui/loop/frame_pacer.h"

namespace vorn::tui {

bool FramePacer::changed(Clock::time_point now) {
  if (!last_ || now - *last_ >= interval_) return true;
  owed_ = true;
  return false;
}

std::optional<FramePacer::Clock::time_point> FramePacer::owedAt() const {
  if (!owed_) return std::nullopt;
  return *last_ + interval_;
}

void FramePacer::drew(Clock::time_point now) {
  last_ = now;
  owed_ = false;
}

}  // namespace vorn::tui
