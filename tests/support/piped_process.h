#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::testing {

// A program whose standard output and error are pipes read while it runs,
// as when its output is piped into another program: a test sees what it
// wrote as soon as it reaches the pipe, not only at its end.
class PipedProcess {
 public:
  // The signals in ignored start out ignored, as nohup or a shell's
  // background job leaves them.
  PipedProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::string& workingDir,
               const std::vector<int>& ignored = {});
  // Kills the program if it still runs.
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  // Waits, at most `limit`, until standard output holds the text.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // The same for standard error.
  bool waitForError(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  std::string out() const;
  std::string err() const;
  // Whether the program holds the file open: the sign that it has reached
  // the step that opens it, such as the wait for a lock.
  bool hasOpen(const std::string& path) const;
  // Sends the program a signal, as a user's kill would; nothing once it has
  // been waited for.
  void signal(int number) const;
  // Sends the signal and waits until the program has taken it (it waits in
  // the program's pending set no more), as with a second signal that comes
  // right after the first was taken; false when it still waits at the bound.
  bool signalTaken(int number) const;
  // The most memory the program has held so far, in KiB (VmHWM).
  long peakMemoryKiB() const;
  // The soft and hard limits of open files the program runs under.
  std::pair<long, long> openFilesLimits() const;
  // The exit status once the program ended (within 60 seconds) and its
  // output was read to the end, else nothing.
  std::optional<int> wait();

 private:
  void readInto(int fd, std::string& target);

  pid_t pid_ = -1;
  std::vector<std::thread> readers_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string out_;
  std::string err_;
  int openPipes_ = 2;
};

}  // namespace vorn::testing
