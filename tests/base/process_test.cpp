#include "base/process.h"

#include <gtest/gtest.h>

#include "base/error.h"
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

TEST(Run, CancellationKillsTheProgram) {
  Spec spec{.program = "/bin/sleep", .args = {"30"}};
  Result result = run(Context().withTimeout(50ms), spec);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.signal, 9);
  EXPECT_EQ(result.failureText(), "signal: killed");
}

TEST(Run, CancellationEndsTheWaitWhileAGrandchildHoldsTheOutput) {
  Spec spec{.program = "/bin/sh",
            .args = {"-c", "echo before; /bin/sleep 30; echo after"},
            .stdoutMode = Output::capture,
            .mergeStderr = true};
  auto started = std::chrono::steady_clock::now();
  Result result = run(Context().withTimeout(200ms), spec);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_EQ(result.out, "before\n");
  EXPECT_EQ(result.failureText(), "signal: killed");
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
