#include "base/process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "base/error.h"
#include "support/eventually.h"
#include "support/process_group.h"
#include "support/system_programs.h"
#include "support/temp_dir.h"

namespace vorn::process {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

TEST(FindExecutable, SkipsEmptyAndRelativeEntries) {
  TempDir dir;
  dir.write("bin/tool", "#!/bin/sh\n", 0755);
  dir.write("bin/data", "not executable", 0644);
  std::string bin = dir.file("bin");
  EXPECT_EQ(findExecutable("tool", "::relative:" + bin), bin + "/tool");
  EXPECT_EQ(findExecutable("data", bin), std::nullopt);
  EXPECT_EQ(findExecutable("tool", "."), std::nullopt);
  EXPECT_EQ(findExecutable(bin + "/tool", ""), bin + "/tool");
  EXPECT_EQ(findExecutable("", bin), std::nullopt);
}

TEST(Run, FeedsInputAndKeepsOutputStreamsApart) {
  Spec spec{.program = "/bin/sh",
            .args = {"-c", "cat; echo oops >&2; exit 7"},
            .input = std::string(200000, 'x'),
            .stdoutMode = Output::capture,
            .stderrMode = Output::capture};
  Result result = run(Context(), spec);
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.failureText(), "exit status 7");
  EXPECT_EQ(result.out, std::string(200000, 'x'));
  EXPECT_EQ(result.err, "oops\n");
}

// Holds a program's input back until the program has ended.
void untilEnded(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

bool pending(int signal) {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, signal) == 1;
}

// What a program that fails before it reads, such as a tool that is not
// signed in, leaves: its own failure, not the end of this process by SIGPIPE.
TEST(Run, AProgramThatEndsWithoutReadingItsInputFailsOnItsOwn) {
  struct Case {
    const char* name;
    std::string input;
    std::function<void(pid_t)> beforeInput;
  } cases[] = {
      {"gone before the first write", "secret", untilEnded},
      // More than any pipe holds: the writer waits on the full pipe when the
      // program closes it.
      {"gone while the pipe is full", std::string(4 << 20, 's'), nullptr},
  };
  sigset_t maskBefore, maskAfter;
  pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result result = run(Context(), {.program = "/bin/sh",
                                    .args = {"-c", "exec 0<&-; echo 'not signed in' >&2; exit 4"},
                                    .input = c.input,
                                    .stderrMode = Output::capture,
                                    .beforeInput = c.beforeInput});
    EXPECT_EQ(result.failureText(), "exit status 4");
    EXPECT_EQ(result.err, "not signed in\n");
    EXPECT_FALSE(pending(SIGPIPE));
  }
  // SIGPIPE still ends this process's own writes to a closed pipe, as for
  // `vornctl ... | head`.
  pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
  EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE));
  struct sigaction action {};
  sigaction(SIGPIPE, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

// Whatever this process ignores or blocks, as after an interrupt, its
// programs start with the default action of every standard signal and none
// blocked. (The C library's own signals above 31 are its business.)
TEST(Run, ProgramsStartWithDefaultSignalActions) {
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  sigset_t hangUp, savedMask;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hangUp, &savedMask);
  Result result = run(Context(), {.program = "/bin/sed",
                                  .args = {"-n", "s/^Sig\\(Blk\\|Ign\\):\t//p", "/proc/self/status"},
                                  .stdoutMode = Output::capture});
  pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
  sigaction(SIGPIPE, &saved, nullptr);
  std::istringstream masks(result.out);
  std::string blocked, ignored;
  masks >> blocked >> ignored;
  ASSERT_FALSE(ignored.empty()) << result.out;
  constexpr unsigned long long standardSignals = 0x7fffffff;
  EXPECT_EQ(std::stoull(blocked, nullptr, 16) & standardSignals, 0u) << blocked;
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & standardSignals, 0u) << ignored;
}

TEST(Run, UsesEnvironmentAndWorkingFolder) {
  TempDir dir;
  Spec spec{.program = "/bin/sh",
            .args = {"-c", "echo \"$GREETING\"; pwd"},
            .environment = std::vector<std::string>{"GREETING=hi"},
            .workingDir = dir.path(),
            .stdoutMode = Output::capture,
            .mergeStderr = true};
  EXPECT_EQ(run(Context(), spec).out, "hi\n" + dir.path() + "\n");
}

// Cancels the context from a thread of its own once the program has made
// the file, that is, once it is ready for what the test wants it to meet.
class CancelWhenReady {
 public:
  CancelWhenReady(Context ctx, std::string file)
      : thread_([ctx, file] {
          testing::eventually([&] { return std::filesystem::exists(file); });
          ctx.cancel();
        }) {}
  ~CancelWhenReady() { thread_.join(); }
  CancelWhenReady(const CancelWhenReady&) = delete;
  CancelWhenReady& operator=(const CancelWhenReady&) = delete;

 private:
  std::thread thread_;
};

// How a program ended whose context ended while it ran: the run fails with
// the context's error whatever the exit status.
Result stoppedRun(const Context& ctx, const Spec& spec) {
  try {
    Result result = run(ctx, spec);
    ADD_FAILURE() << "no error; " << result.failureText();
    return result;
  } catch (const StoppedError& stopped) {
    EXPECT_EQ(stopped.message(), "context canceled");
    EXPECT_NE(findError<ContextError>(stopped), nullptr) << "it is the stop it says";
    return stopped.result();
  }
}

// Runs the shell script, $0 naming a file it makes when it is ready, and
// cancels the run then.
Result runCancelled(const std::string& script, Spec spec = {}) {
  TempDir dir;
  spec.program = "/bin/sh";
  spec.args = {"-c", script, dir.file("ready")};
  auto ctx = Context().withCancel();
  CancelWhenReady cancel(ctx, dir.file("ready"));
  return stoppedRun(ctx, spec);
}

TEST(Run, CancellationAsksTheProgramToEndAndKillsItOnlyAfterTheGrace) {
  struct Case {
    const char* name;
    std::string script;
    std::chrono::milliseconds grace;
    int exitCode;
    std::string failure;
    std::string out;
  } cases[] = {
      {"ends on SIGTERM", R"(: > "$0"; exec /bin/sleep 30)", kStopGrace, -1, "signal: terminated", ""},
      {"finishes its work first", R"(trap 'echo finishing; exit 3' TERM; : > "$0"; /bin/sleep 30 & wait)",
       kStopGrace, 3, "exit status 3", "finishing\n"},
      {"exits 0 when asked to stop", R"(trap 'echo stopping; exit 0' TERM; : > "$0"; /bin/sleep 30 & wait)",
       kStopGrace, 0, "exit status 0", "stopping\n"},
      {"ignores SIGTERM", R"(trap '' TERM; : > "$0"; exec /bin/sleep 30)", 100ms, -1, "signal: killed", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result result = runCancelled(c.script, {.stdoutMode = Output::capture, .stopGrace = c.grace});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.failureText(), c.failure);
    EXPECT_EQ(result.out, c.out);
  }
}

TEST(Run, NothingOfACancelledProgramsGroupIsLeft) {
  // The program ends on SIGTERM; what it started ignores SIGTERM.
  const std::string script =
      R"((trap '' TERM; exec /bin/sleep 300) & echo $$ > "$0.part" && /bin/mv "$0.part" "$0"; wait)";
  for (Output output : {Output::inherit, Output::capture}) {
    SCOPED_TRACE(output == Output::capture ? "output captured" : "output inherited");
    TempDir dir;
    auto ctx = Context().withCancel();
    Result result;
    {
      CancelWhenReady cancel(ctx, dir.file("ready"));
      result = stoppedRun(ctx, {.program = "/bin/sh", .args = {"-c", script, dir.file("ready")}, .stdoutMode = output});
    }
    EXPECT_EQ(result.failureText(), "signal: terminated");
    pid_t group = std::stoi(dir.read("ready"));
    EXPECT_TRUE(testing::eventually([&] { return testing::runningInGroup(group).empty(); }))
        << "left running: " << ::testing::PrintToString(testing::runningInGroup(group));
    ::kill(-group, SIGKILL);  // when the check failed
  }
}

TEST(Run, CancellationEndsTheWaitWhileAProgramOutsideTheGroupHoldsTheOutput) {
  std::optional<std::string> setsid = testing::systemProgram("setsid");
  if (!setsid) GTEST_SKIP() << "setsid is not installed; this check needs it";
  TempDir dir;
  std::string script = "echo before; " + *setsid +
                       R"( /bin/sleep 30 & echo $! > "$0.part" && /bin/mv "$0.part" "$0"; wait)";
  auto ctx = Context().withCancel();
  Result result;
  {
    CancelWhenReady cancel(ctx, dir.file("ready"));
    result = stoppedRun(ctx, {.program = "/bin/sh",
                              .args = {"-c", script, dir.file("ready")},
                              .stdoutMode = Output::capture,
                              .mergeStderr = true});
  }
  ::kill(std::stoi(dir.read("ready")), SIGKILL);
  EXPECT_EQ(result.out, "before\n");
  EXPECT_EQ(result.failureText(), "signal: terminated");
}

TEST(Run, TheProgramHasItsOwnGroupUnlessItIsGivenTheConsole) {
  // The fifth field of /proc/<pid>/stat is the process group.
  Spec spec{.program = "/bin/sh",
            .args = {"-c", "set -- $(/bin/cat /proc/$$/stat); echo $1 $5"},
            .stdoutMode = Output::capture};
  std::istringstream own(run(Context(), spec).out);
  pid_t pid = 0, group = 0;
  own >> pid >> group;
  EXPECT_EQ(group, pid);

  spec.group = Group::ours;
  std::istringstream ours(run(Context(), spec).out);
  ours >> pid >> group;
  EXPECT_EQ(group, ::getpgrp());
}

TEST(Run, AnEndedContextStartsNothing) {
  TempDir dir;
  auto ctx = Context().withCancel();
  ctx.cancel();
  try {
    run(ctx, {.program = "/bin/sh", .args = {"-c", ": > \"$0\"", dir.file("started")}});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "context canceled");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("started")));
}

TEST(Run, CaptureLimitKeepsTheStartAndReadsTheRest) {
  Spec spec{.program = "/bin/sh",
            .args = {"-c", "head -c 300000 /dev/zero; echo done >&2"},
            .stdoutMode = Output::capture,
            .stderrMode = Output::capture,
            .captureLimit = 1000};
  Result result = run(Context(), spec);
  EXPECT_EQ(result.exitCode, 0) << "the writer was not held up";
  EXPECT_EQ(result.out, std::string(1000, '\0'));
  EXPECT_EQ(result.err, "done\n");
  EXPECT_TRUE(result.cut);
  spec.captureLimit = 0;
  EXPECT_FALSE(run(Context(), spec).cut);
}

TEST(Run, MissingProgramIsAStartError) {
  try {
    run(Context(), Spec{.program = "/no/such/program"});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "start /no/such/program: no such file or directory");
  }
  EXPECT_FALSE(startDetached(Spec{.program = "/no/such/program"}));
  EXPECT_TRUE(startDetached(Spec{.program = "/bin/true"}));
}

}  // namespace
}  // namespace vorn::process
