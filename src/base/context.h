#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"

namespace vorn {

// What a request or long operation runs under: cancellation (set from any
// thread, passed on to every context derived from this one), an optional
// deadline and an optional approval id. A Context is a cheap handle; copies
// share the same state.
class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that is never cancelled and has no deadline.
  Context();

  Context withCancel() const;
  Context withTimeout(Clock::duration timeout) const;
  Context withApproval(std::string approvalId) const;
  // Keeps the approval id but not the cancellation or the deadline, for
  // clean-up that must run to its end.
  Context withoutCancel() const;

  // Ends this context and every context derived from it. Safe from any thread.
  void cancel() const;

  bool done() const;
  bool cancelled() const;
  bool deadlineExceeded() const;
  std::optional<Clock::time_point> deadline() const;
  // The approval id this context carries, empty for none.
  const std::string& approvalId() const;

  // Waits for the given time; false when the context ended first.
  bool sleepFor(Clock::duration duration) const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  Context derive(std::optional<Clock::time_point> deadline, std::optional<std::string> approval) const;

  std::shared_ptr<State> state_;
};

// A stop: the error an ended context gives, "context canceled" once
// cancelled, else "context deadline exceeded". It keeps its type through any
// wrapping (findError), so that no step takes it for a failure of its own.
class ContextError : public TypedError<ContextError> {
 public:
  explicit ContextError(const Context& ended);
};

ContextError contextError(const Context& ctx);

// For a step that turns failures into a warning, a default or another try:
// called in its catch block with the context the step was given, it lets a
// stop pass. Once that context has ended (cancelled, or its deadline passed),
// it rethrows the exception being handled when that carries a ContextError,
// else throws the context's error. The end of a context that the step made
// for itself, such as its own time limit, is left to the step: it is that
// step's failure like any other.
void rethrowIfStopped(const Context& ctx);

}  // namespace vorn
