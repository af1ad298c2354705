/*
 * Runs a program on a new pseudo-terminal and gathers its output on a background thread. That
 * thread appends what it reads to output_ and finally sets ended_, both under mutex_, and notifies
 * changed_, on which waitFor and wait block. Typing, resizing and mode queries use the master
 * descriptor directly, without the lock. An eventfd lets hangUp stop the thread while the program
 * still runs.
 */
#include "support/pty_process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace vorn::testing {

namespace {

int count(const std::string& haystack, const std::string& needle) {
  int found = 0;
  // The search resumes after the whole match, so overlaps do not count: "aa" is found twice in
  // "aaaa".
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) {
    ++found;
  }
  return found;
}

}  // namespace

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& args, int columns, int rows) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change from here until execv.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  stopReading_ = ::eventfd(0, EFD_CLOEXEC);
  if (stopReading_ < 0) throw std::runtime_error("eventfd failed");
  reader_ = std::thread([this] {
    char buffer[4096];
    for (;;) {
      pollfd fds[] = {{master_, POLLIN, 0}, {stopReading_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) break;
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      // Linux fails the read with EIO, rather than returning 0, once nobody holds the program's
      // end open; either way the output is complete.
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  });
}

PtyProcess::~PtyProcess() {
  // After wait() has reaped the program pid_ is -1, and kill(-1) would signal every process it
  // may.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Joining comes after the kill, since the reader otherwise blocks in poll for as long as the
  // program keeps its end open.
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) ::close(master_);
  ::close(stopReading_);
}

void PtyProcess::hangUp() {
  std::uint64_t one = 1;
  if (::write(stopReading_, &one, sizeof one) != sizeof one) throw std::runtime_error("cannot stop the reader");
  // The reader must be gone before the close, or it could poll a descriptor number that is closed
  // or reused.
  reader_.join();
  ::close(master_);
  master_ = -1;
}

void PtyProcess::type(const std::string& keys) {
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot type into the terminal");
  }
}

void PtyProcess::resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

termios PtyProcess::mode() const {
  termios mode{};
  if (::tcgetattr(master_, &mode) != 0) throw std::runtime_error("cannot read the terminal's mode");
  return mode;
}

std::string PtyProcess::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

bool PtyProcess::waitFor(const std::string& text, std::chrono::milliseconds limit, int times) const {
  std::unique_lock lock(mutex_);
  // The end of the output also ends the wait, so a program that quit early does not cost the whole
  // limit; the second count then tells success from a mere end.
  return changed_.wait_for(lock, limit, [&] { return count(output_, text) >= times || ended_; }) &&
         count(output_, text) >= times;
}

bool PtyProcess::waitForEchoOff(std::chrono::milliseconds limit) const {
  // The master reads the terminal mode that the program set on its side.
  return eventually(
      [this] {
        termios mode{};
        return ::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ECHO) == 0;
      },
      limit);
}

void PtyProcess::signal(int number) { ::kill(pid_, number); }

std::optional<int> PtyProcess::wait() {
  int status = 0;
  if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; })) return std::nullopt;
  pid_ = -1;
  // What it wrote last may still be on its way from the terminal: the
  // output is whole once the reader has reached its end.
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, waitLimit, [this] { return ended_; })) return std::nullopt;
  // Death by a signal is given as shells do: SIGKILL, number 9, becomes 137.
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::optional(128 + WTERMSIG(status));
}

}  // namespace vorn::testing
