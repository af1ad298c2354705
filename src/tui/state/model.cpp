/*
 * Sets up the model and the helpers that commands run through: newModel fills in missing options,
 * batch joins commands, and taskMessage turns a task's result or its exception into one message.
 */
#include "tui/state/model.h"

#include <fmt/format.h>

namespace vorn::tui {

namespace {
constexpr std::chrono::milliseconds kDefaultRefresh{5000};
}

const std::vector<std::string>& metricRanges() {
  static const std::vector<std::string> ranges{"1h", "6h", "24h", "7d", "30d"};
  return ranges;
}

Cmd batch(std::vector<Cmd> cmds) {
  std::vector<Cmd> kept;
  for (Cmd& cmd : cmds) {
    if (!cmd.empty()) kept.push_back(std::move(cmd));
  }
  if (kept.empty()) return {};
  // A lone command goes out as itself: an empty one, a timer and another empty one give just the
  // timer.
  if (kept.size() == 1) return std::move(kept.front());
  return Batch{std::move(kept)};
}

Msg taskMessage(const Task& task, const Context& ctx) {
  try {
    return task.run(ctx);
  } catch (...) {
    ErrorPtr err = captureError(std::current_exception());
    if (task.failed) return task.failed(std::move(err));
    // A task without a failure handler gives an error whose origin holds only default values.
    return ErrMsg{.err = std::move(err)};
  }
}

Model newModel(std::shared_ptr<API> api, Options opt) {
  if (!opt.format) {
    opt.format = [](double value, const std::string&) { return fmt::format("{:.2f}", value); };
  }
  if (!opt.spark) {
    opt.spark = [](const std::vector<double>&, int) { return std::string(); };
  }
  if (opt.refresh <= std::chrono::milliseconds::zero()) opt.refresh = kDefaultRefresh;
  Model m;
  m.api = std::move(api);
  // Must come before the move of opt below, which would leave no history to copy.
  m.history = opt.history;
  m.opt = std::move(opt);
  m.metricRange = metricRanges().front();
  return m;
}

}  // namespace vorn::tui
