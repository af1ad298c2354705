/*
 * Switches the console between its saved settings and the view's modes, with held_ keeping take
 * and release from doing their work twice. The constructor reads the settings once into saved_,
 * and release writes those back, however often the console changes hands. An atomic pointer leads
 * the static terminate handler to the guard.
 */
#include "tui/terminal/session_guard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "base/error.h"
#include "base/files.h"
#include "base/write_all.h"

namespace vorn::tui {

namespace {

// The guard that holds the console, for the terminate handler.
std::atomic<SessionGuard*> holder{nullptr};

void writeBestEffort(int fd, const char* bytes) {
  // A console that is gone cannot be restored anyway.
  writeAll(fd, bytes, WriteErrors::giveBack);
}

}  // namespace

SessionGuard::SessionGuard(int inFd, int outFd) : in_(inFd), out_(outFd) {
  if (::tcgetattr(in_, &saved_) != 0) {
    throw Error("open the terminal view: " + files::systemError(errno) + " — it needs a console");
  }
  take();
  // Registered after take has succeeded, because a constructor that throws runs no destructor to
  // clear the pointer.
  holder.store(this);
  previousTerminate_ = std::set_terminate(&SessionGuard::onTerminate);
}

SessionGuard::~SessionGuard() {
  std::set_terminate(previousTerminate_);
  holder.store(nullptr);
  release();
}

void SessionGuard::take() {
  if (held_) return;
  termios raw = saved_;
  ::cfmakeraw(&raw);
  if (::tcsetattr(in_, TCSANOW, &raw) != 0) {
    throw Error("open the terminal view: " + files::systemError(errno));
  }
  held_ = true;
  writeBestEffort(out_, enterSequence);
}

void SessionGuard::renew() {
  // Without this, take would return at once for a held console.
  held_ = false;
  take();
}

void SessionGuard::release() {
  if (!held_) return;
  writeBestEffort(out_, leaveSequence);
  ::tcsetattr(in_, TCSANOW, &saved_);
  held_ = false;
}

void SessionGuard::onTerminate() {
  // The exchange takes the pointer out, so a second entry goes straight to abort.
  if (SessionGuard* guard = holder.exchange(nullptr)) {
    guard->release();
    if (guard->previousTerminate_ != nullptr) guard->previousTerminate_();
  }
  std::abort();
}

}  // namespace vorn::tui
