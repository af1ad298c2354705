#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace vorn::process {

// The program's path found on the search path (PATH when none is given).
// A name holding "/" is taken as a path. Empty and relative entries of the
// search path are skipped, so a program in the working folder is never
// picked up by accident.
std::optional<std::string> findExecutable(std::string_view name);
std::optional<std::string> findExecutable(std::string_view name, std::string_view searchPath);

// A variable of this process's environment; empty when it is not set.
std::string environmentValue(const char* name);

enum class Output { inherit, capture, discard };

// The process group a program runs in. In its own group a cancellation
// reaches everything the program started. A program given the console stays
// in ours, the console's foreground group, so that it can read the keyboard.
enum class Group { own, ours };

// How long a cancelled program has between SIGTERM and SIGKILL to finish.
inline constexpr std::chrono::milliseconds kStopGrace = std::chrono::seconds(10);

struct Spec {
  std::string program;  // a path; see findExecutable
  std::vector<std::string> args;  // without the program name
  std::optional<std::vector<std::string>> environment;  // "K=V" entries; else this process's
  std::string workingDir;  // empty: this process's
  // Written to standard input, which is then closed. A program that ends
  // or closes its input before it has read it all fails on its own: the
  // rest is dropped and its exit status tells, as for any other failure.
  std::optional<std::string> input;
  bool nullInput = false;            // without input: standard input is /dev/null instead of inherited
  Output stdoutMode = Output::inherit;
  Output stderrMode = Output::inherit;
  bool mergeStderr = false;  // standard error joins the captured standard output
  // Bytes kept of each captured stream; the rest is read and dropped, so the
  // program is not held up. Zero keeps everything.
  size_t captureLimit = 0;
  Group group = Group::own;
  std::chrono::milliseconds stopGrace = kStopGrace;
  // With input: called with the program's process id once it has started,
  // before any of the input is written. A test holds the write back with
  // it, until the program has ended for instance, where timing could not.
  std::function<void(pid_t)> beforeInput;
};

struct Result {
  int exitCode = 0;  // -1 when a signal ended the program
  int signal = 0;
  std::string out;
  std::string err;
  bool cut = false;  // a captured stream went past captureLimit
  bool success() const { return exitCode == 0; }
  // "exit status 3", or "signal: killed" and the like.
  std::string failureText() const;
};

// A program that ran while its context ended. Its text is the context's
// error whatever the program's exit status, since a program asked to stop
// may well exit 0, and that error is its cause, so that it counts as the
// stop it is; what the program did up to its end stays readable.
class StoppedError : public TypedError<StoppedError> {
 public:
  StoppedError(const ContextError& stop, Result result);
  const Result& result() const noexcept { return result_; }

 private:
  Result result_;
};

// Runs the program to its end. When the context ends, the program (with
// its group, when it has its own) gets SIGTERM, then SIGKILL once stopGrace
// has passed; in its own group, what it leaves running is killed as soon as
// it has ended. Throws the context's error, starting nothing, when the
// context has ended already, "start <program>: <cause>" when it cannot be
// started, and StoppedError once it has ended when the context ended
// meanwhile.
Result run(const Context& ctx, const Spec& spec);

// Starts the program without waiting for it; it is reaped in the background.
// Its standard input is /dev/null, and output meant for capture is
// discarded. False when it could not be started.
bool startDetached(const Spec& spec);

// This process's environment as "K=V" entries.
std::vector<std::string> currentEnvironment();

}  // namespace vorn::process
