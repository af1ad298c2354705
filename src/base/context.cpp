/*
 * Carries cancellation, a deadline and an approval id down a tree of shared states. Cancellation
 * is pushed from a state to its descendants and wakes their sleepers, while a deadline is copied
 * at derivation and only compared with the clock when asked. The mutex guards the cancelled flag
 * and the child list; deadline and approval are set before a state is shared and stay fixed, so
 * they are read without it.
 */
#include "base/context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vorn {

struct Context::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  std::optional<Clock::time_point> deadline;
  std::string approval;
  // Held so that a context derived through intermediate ones still hears
  // the cancellation of the outer ones.
  std::shared_ptr<State> parent;
  // Weak, since each child owns its parent: strong links both ways would keep both alive forever.
  std::vector<std::weak_ptr<State>> children;

  void cancel() {
    std::vector<std::weak_ptr<State>> toCancel;
    {
      std::lock_guard lock(mutex);
      if (cancelled) return;
      cancelled = true;
      // Taking the list out lets the children be cancelled after this mutex is released, so no
      // thread holds two states' mutexes at once.
      toCancel.swap(children);
    }
    changed.notify_all();
    for (auto& weak : toCancel) {
      if (auto child = weak.lock()) child->cancel();
    }
  }
};

Context::Context() : state_(std::make_shared<State>()) {}

Context Context::derive(std::optional<Clock::time_point> deadline, std::optional<std::string> approval) const {
  auto child = std::make_shared<State>();
  child->parent = state_;
  child->approval = approval ? *approval : state_->approval;
  child->deadline = state_->deadline;
  // The earlier deadline wins: under a parent with 10 s left, a 60 s timeout still ends after 10
  // s.
  if (deadline && (!child->deadline || *deadline < *child->deadline)) child->deadline = deadline;
  {
    // Check and registration share one lock, so a concurrent cancel either finds the child in the
    // list or is seen here.
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) {
      child->cancelled = true;
    } else {
      auto& children = state_->children;
      children.erase(std::remove_if(children.begin(), children.end(), [](const auto& w) { return w.expired(); }),
                     children.end());
      children.push_back(child);
    }
  }
  return Context(child);
}

Context Context::withCancel() const { return derive(std::nullopt, std::nullopt); }

Context Context::withTimeout(Clock::duration timeout) const { return derive(Clock::now() + timeout, std::nullopt); }

Context Context::withApproval(std::string approvalId) const { return derive(std::nullopt, std::move(approvalId)); }

Context Context::withoutCancel() const {
  auto detached = std::make_shared<State>();
  detached->approval = state_->approval;
  return Context(detached);
}

void Context::cancel() const { state_->cancel(); }

bool Context::cancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

bool Context::deadlineExceeded() const { return state_->deadline && Clock::now() >= *state_->deadline; }

bool Context::done() const { return cancelled() || deadlineExceeded(); }

std::optional<Context::Clock::time_point> Context::deadline() const { return state_->deadline; }

const std::string& Context::approvalId() const { return state_->approval; }

bool Context::sleepFor(Clock::duration duration) const {
  auto until = Clock::now() + duration;
  // A 5 s sleep with 2 s to the deadline waits 2 s and returns false; a tie counts as the
  // deadline.
  bool limitedByDeadline = state_->deadline && *state_->deadline <= until;
  if (limitedByDeadline) until = *state_->deadline;
  std::unique_lock lock(state_->mutex);
  bool cancelled = state_->changed.wait_until(lock, until, [&] { return state_->cancelled; });
  return !cancelled && !limitedByDeadline;
}

ContextError::ContextError(const Context& ended)
    : TypedError(ended.cancelled() ? "context canceled" : "context deadline exceeded") {}

ContextError contextError(const Context& ctx) { return ContextError(ctx); }

void rethrowIfStopped(const Context& ctx) {
  if (!ctx.done()) return;
  try {
    // Needs an exception in flight: a bare throw without one terminates the program.
    throw;
  } catch (const Error& e) {
    if (findError<ContextError>(e) != nullptr) throw;
  } catch (...) {
  }
  throw contextError(ctx);
}

}  // namespace vorn
