#pragma once

#include <chrono>
#include <optional>

namespace vorn::tui {

// When the event loop draws: a changed model at once when the last frame is
// at least one interval old, else as a frame owed for the moment it is. A
// flood of messages (a followed log) then costs a frame per interval rather
// than one per message, a key after a quiet spell still shows at once, and
// the last state is always drawn.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(Clock::duration interval) : interval_(interval) {}

  // The model changed; true when it is to be drawn now.
  bool changed(Clock::time_point now);
  // When the owed frame is due; nothing when none is owed.
  std::optional<Clock::time_point> owedAt() const;
  // A frame was drawn.
  void drew(Clock::time_point now);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;
  bool owed_ = false;
};

}  // namespace vorn::tui
