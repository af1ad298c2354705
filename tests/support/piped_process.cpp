/*
 * Forks a program with its output and error on pipes and gives each pipe a thread that appends to
 * out_ or err_. The mutex guards both texts and openPipes_, and changed_ wakes the waiting methods
 * on new text or a closed pipe. wait lets both pipes end before it reaps the program, then sets
 * pid_ to -1, which keeps signal and the destructor from using a number the system may have given
 * away. The methods that read /proc need the program not yet reaped.
 */
#include "support/piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/eventually.h"

namespace vorn::testing {

namespace {

// The pointers lead into the strings themselves, so words must outlive the list unchanged. The
// null at the end is how execve finds the end.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (auto& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& workingDir,
                           const std::vector<int>& ignored) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> env = environment;
  // Built before the fork, because a child of a threaded process must not allocate: another thread
  // may have held the allocator's lock at the fork.
  auto argv = pointers(words);
  auto envp = pointers(env);
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipe ends out of other programs started meanwhile, where a stray write
  // end would hold off the end of output. The copies dup2 makes lack the flag and so survive
  // execve.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    // _exit leaves without running the parent's exit handlers or flushing its copied buffers.
    if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(126);
    // An ignored signal stays ignored across execve, whereas a handler would be reset.
    for (int signal : ignored) ::signal(signal, SIG_IGN);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are closed by now, as a reader would otherwise never see the end. Each
  // reader closes its own read end.
  readers_.emplace_back([this, fd = out[0]] { readInto(fd, out_); });
  readers_.emplace_back([this, fd = err[0]] { readInto(fd, err_); });
}

PipedProcess::~PipedProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The threads use the mutex and the texts, so they must finish before the members are destroyed.
  for (auto& reader : readers_) reader.join();
}

void PipedProcess::readInto(int fd, std::string& target) {
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    std::lock_guard lock(mutex_);
    target.append(buffer, static_cast<size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
  std::lock_guard lock(mutex_);
  // Counted down under the lock, so that a waiter cannot miss the change between its check and its
  // sleep.
  --openPipes_;
  changed_.notify_all();
}

bool PipedProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return out_.find(text) != std::string::npos || openPipes_ == 0; });
  // The wait may also have ended through the limit or closed pipes, so the text itself decides.
  return out_.find(text) != std::string::npos;
}

bool PipedProcess::waitForError(const std::string& text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return err_.find(text) != std::string::npos || openPipes_ == 0; });
  return err_.find(text) != std::string::npos;
}

std::string PipedProcess::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string PipedProcess::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool PipedProcess::hasOpen(const std::string& path) const {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
    if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
  }
  return false;
}

void PipedProcess::signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

bool PipedProcess::signalTaken(int number) const {
  signal(number);
  return eventually([&] {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      // ShdPnd is a hexadecimal mask of the signals pending for the whole process, with signal n
      // at bit n-1. For SIGINT, number 2, a mask of 2 shifted right by 1 gives 1: still pending.
      if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1) & 1) == 0;
    }
    return false;
  });
}

long PipedProcess::peakMemoryKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    // stol skips the blanks before the figure and stops at the unit after it.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM for the process");
}

std::pair<long, long> PipedProcess::openFilesLimits() const {
  std::ifstream limits("/proc/" + std::to_string(pid_) + "/limits");
  const std::string name = "Max open files";
  for (std::string line; std::getline(limits, line);) {
    if (line.rfind(name, 0) != 0) continue;
    std::istringstream figures(line.substr(name.size()));
    long soft = 0, hard = 0;
    figures >> soft >> hard;
    return {soft, hard};
  }
  throw std::runtime_error("no limit of open files for the process");
}

std::optional<int> PipedProcess::wait() {
  {
    // The lock is held only in this block, as the readers need it to deliver the last output.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return openPipes_ == 0; })) return std::nullopt;
  }
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  pid_ = -1;
  // A death by signal is reported as shells do: SIGKILL, number 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vorn::testing
