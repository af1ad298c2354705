#include "base/process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "base/write_all.h"

extern char** environ;

namespace vorn::process {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw Error(files::systemError(errno));
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() { closeFd(fds_[0]); }
  void closeWrite() { closeFd(fds_[1]); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

struct Spawned {
  pid_t pid = -1;
  std::optional<Pipe> in, out, err;
};

std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> result;
  for (auto& item : items) result.push_back(item.data());
  result.push_back(nullptr);
  return result;
}

void spawn(const Spec& spec, Spawned& child) {
  if (spec.input) child.in.emplace();
  if (spec.stdoutMode == Output::capture) child.out.emplace();
  if (spec.stderrMode == Output::capture && !spec.mergeStderr) child.err.emplace();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (spec.group == Group::own) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  if (child.in) {
    posix_spawn_file_actions_adddup2(&actions, child.in->readEnd(), STDIN_FILENO);
  } else if (spec.nullInput) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (child.out) {
    posix_spawn_file_actions_adddup2(&actions, child.out->writeEnd(), STDOUT_FILENO);
    if (spec.mergeStderr) posix_spawn_file_actions_adddup2(&actions, child.out->writeEnd(), STDERR_FILENO);
  } else if (spec.stdoutMode == Output::discard) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (child.err) {
    posix_spawn_file_actions_adddup2(&actions, child.err->writeEnd(), STDERR_FILENO);
  } else if (spec.stderrMode == Output::discard && !spec.mergeStderr) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!spec.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.workingDir.c_str());

  std::vector<std::string> argv{spec.program};
  argv.insert(argv.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env = spec.environment ? *spec.environment : currentEnvironment();
  auto argvPointers = pointers(argv);
  auto envPointers = pointers(env);
  int rc = ::posix_spawn(&child.pid, spec.program.c_str(), &actions, &attributes, argvPointers.data(),
                         envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw Error(fmt::format("start {}: {}", spec.program, files::systemError(rc)));

  if (child.in) child.in->closeRead();
  if (child.out) child.out->closeWrite();
  if (child.err) child.err->closeWrite();
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// True once the program has ended, or when there is nothing to wait for. It
// is not reaped here: until it is, its process id names its group.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
  return errno != EINTR;
}

// Stops a program whose context ended: SIGTERM first, so that it can clean
// up, then SIGKILL once the grace period has passed, or once the program has
// ended, for whatever it left running in its group.
class Stopper {
 public:
  Stopper(pid_t pid, const Spec& spec) : pid_(pid), group_(spec.group), grace_(spec.stopGrace) {}

  // Sends what is due now; called on every turn of a wait.
  void onTurn(const Context& ctx) {
    if (!termSentAt_) {
      if (!ctx.done()) return;
      send(SIGTERM);
      termSentAt_ = std::chrono::steady_clock::now();
    } else if (!killed_ && std::chrono::steady_clock::now() - *termSentAt_ >= grace_) {
      kill();
    }
  }

  // Called when the program has ended, before it is reaped.
  void onEnd() {
    if (termSentAt_ && !killed_ && group_ == Group::own) kill();
  }

  bool stopping() const { return termSentAt_.has_value(); }
  bool killed() const { return killed_; }

 private:
  // Never our own group: that would reach this program and whoever started it.
  void send(int signal) const { ::kill(group_ == Group::own ? -pid_ : pid_, signal); }
  void kill() {
    send(SIGKILL);
    killed_ = true;
  }

  pid_t pid_;
  Group group_;
  std::chrono::milliseconds grace_;
  std::optional<std::chrono::steady_clock::time_point> termSentAt_;
  bool killed_ = false;
};

// Writes what a program's input pipe takes now. Once the program has closed
// its input, the write fails with EPIPE and raises SIGPIPE, whose default
// action would end this process: the signal is blocked in this thread for
// the write and, when the write raised it, taken back, so that a broken pipe
// only ends that program's input. The process's own handling of SIGPIPE, for
// its standard output, stays as it was.
WriteResult writeToProgram(int fd, std::string_view data) {
  sigset_t pipeSignal, previous, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigpending(&pending);
  // One that was pending already came from elsewhere: it is left to arrive.
  bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  WriteResult fed = writeAll(fd, data, WriteErrors::giveBack);
  if (fed.error == EPIPE && !pendingBefore) {
    const timespec noWait{};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return fed;
}

void keep(std::string& kept, std::string_view data, size_t limit, bool& cut) {
  if (limit > 0 && kept.size() + data.size() > limit) {
    data = data.substr(0, limit - std::min(limit, kept.size()));
    cut = true;
  }
  kept.append(data);
}

// Moves the input into the child and its output out of it until both ends
// are closed, stopping the child when the context ends.
void pump(const Context& ctx, Spawned& child, Stopper& stopper, std::string_view input, size_t limit,
          Result& result) {
  size_t written = 0;
  if (child.in) {
    setNonBlocking(child.in->writeEnd());
    if (input.empty()) child.in->closeWrite();
  }
  for (;;) {
    std::vector<pollfd> fds;
    if (child.in && child.in->writeEnd() >= 0) fds.push_back({child.in->writeEnd(), POLLOUT, 0});
    if (child.out && child.out->readEnd() >= 0) fds.push_back({child.out->readEnd(), POLLIN, 0});
    if (child.err && child.err->readEnd() >= 0) fds.push_back({child.err->readEnd(), POLLIN, 0});
    if (fds.empty()) return;
    stopper.onTurn(ctx);
    if (stopper.stopping() && hasEnded(child.pid)) stopper.onEnd();
    int ready = ::poll(fds.data(), fds.size(), 100);
    if (ready < 0 && errno != EINTR) return;
    // Something that left the killed program's group may hold its output
    // open: what was written before the kill is read, then the wait ends.
    if (stopper.killed() && ready == 0) return;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (child.in && p.fd == child.in->writeEnd()) {
        // As much as the pipe takes now; a full pipe waits for the next turn.
        // A program that went away (EPIPE) gets no more.
        WriteResult fed = writeToProgram(p.fd, input.substr(written));
        written += fed.written;
        if ((fed.error != 0 && fed.error != EAGAIN) || written == input.size()) child.in->closeWrite();
        continue;
      }
      char buffer[65536];
      ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      if (n > 0) {
        std::string& kept = child.out && p.fd == child.out->readEnd() ? result.out : result.err;
        keep(kept, std::string_view(buffer, static_cast<size_t>(n)), limit, result.cut);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        if (child.out && p.fd == child.out->readEnd()) child.out->closeRead();
        else child.err->closeRead();
      }
    }
  }
}

int waitFor(const Context& ctx, pid_t pid, Stopper& stopper, int& signal) {
  while (!hasEnded(pid)) {
    stopper.onTurn(ctx);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stopper.onEnd();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) {
    signal = WTERMSIG(status);
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace

StoppedError::StoppedError(const ContextError& stop, Result result)
    : TypedError(stop.message(), stop.clone()), result_(std::move(result)) {}

std::string Result::failureText() const {
  if (exitCode >= 0) return fmt::format("exit status {}", exitCode);
  const char* description = ::strsignal(signal);
  std::string text = description != nullptr ? description : fmt::format("signal {}", signal);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return "signal: " + text;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

std::optional<std::string> findExecutable(std::string_view name) {
  return findExecutable(name, environmentValue("PATH"));
}

std::optional<std::string> findExecutable(std::string_view name, std::string_view searchPath) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return isExecutableFile(path) ? std::optional(path) : std::nullopt;
  }
  for (const std::string& dir : text::split(searchPath, ":")) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) env.emplace_back(*entry);
  return env;
}

Result run(const Context& ctx, const Spec& spec) {
  if (ctx.done()) throw contextError(ctx);
  Spawned child;
  spawn(spec, child);
  Stopper stopper(child.pid, spec);
  if (child.in && spec.beforeInput) spec.beforeInput(child.pid);
  Result result;
  pump(ctx, child, stopper, spec.input.value_or(""), spec.captureLimit, result);
  result.exitCode = waitFor(ctx, child.pid, stopper, result.signal);
  if (ctx.done()) throw StoppedError(contextError(ctx), std::move(result));
  return result;
}

bool startDetached(const Spec& spec) {
  try {
    Spec detached = spec;
    detached.input.reset();
    detached.nullInput = true;
    if (detached.stdoutMode == Output::capture) detached.stdoutMode = Output::discard;
    if (detached.stderrMode == Output::capture) detached.stderrMode = Output::discard;
    Spawned child;
    spawn(detached, child);
    pid_t pid = child.pid;
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace vorn::process
