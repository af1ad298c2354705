/*
 * Prepares the child processes of the terminal view, which run this same program again.
 * Interactive ones are only described here, as /bin/sh with a wrapper script, for the caller to
 * start; capture runs its child itself through runProcess and reports a failed run in its result,
 * next to the output. Both kinds take their environment from childEnv, so they act for the same
 * organisation, token and workspace as the view.
 */
#include "cmd/tui/launchers.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/error.h"
#include "base/metric_format.h"
#include "base/process.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

namespace {

std::string rootFlag(const cli::Command& root, const char* name) {
  const cli::Flag* flag = root.persistentFlags().find(name);
  return flag != nullptr ? flag->value() : "";
}

// Appends the entry in place of inherited ones of the same name.
void setEntry(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  // The "=" keeps longer names apart: setting VORN_ORG drops "VORN_ORG=a" but leaves
  // "VORN_ORG_X=b".
  const std::string prefix = name + "=";
  std::erase_if(env, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
  env.push_back(prefix + value);
}

std::string cutMark(size_t maxBytes) {
  return fmt::format("[output cut at {}]\n", metrics::humanBytes(static_cast<double>(maxBytes)));
}

}  // namespace

// The status is saved at once because printf and read replace $?. A command that ends with 3 shows
// "[exit 3]", and after enter the shell ends with 3 too.
const std::string kRunScript =
    R"("$0" "$@"; s=$?; printf '\n[exit %s] press enter to return ' "$s"; read _; exit "$s")";
const std::string kConsoleScript = R"("$0" "$@" || { printf '\npress enter to return '; read _; })";

std::string selfPath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && !path.empty()) return path.string();
  return program_invocation_name;
}

std::vector<std::string> childEnv(const cli::Command& root, const session::Deps& deps) {
  std::vector<std::string> env = process::currentEnvironment();
  // Without a client the inherited VORN_ORG, if there is one, stays in place.
  std::string org = deps.client ? deps.client->org() : "";
  if (!org.empty()) setEntry(env, "VORN_ORG", org);
  if (std::string token = rootFlag(root, "token"); !token.empty()) setEntry(env, "VORN_TOKEN", token);
  if (std::string ws = rootFlag(root, "workspace"); !ws.empty()) setEntry(env, "VORN_WORKSPACE", ws);
  return env;
}

tui::ChildProcess launchShell(const Launcher& l, const std::string& script, const std::vector<std::string>& args) {
  tui::ChildProcess child{
      .program = "/bin/sh", .args = {"-c", script, l.self}, .environment = childEnv(*l.root, *l.deps)};
  child.args.insert(child.args.end(), args.begin(), args.end());
  return child;
}

tui::ChildProcess commandProcess(const Launcher& l, const std::vector<std::string>& args) {
  return launchShell(l, kRunScript, args);
}

tui::ChildProcess consoleProcess(const Launcher& l, const std::string& project, const std::string& app,
                                 const std::string& kind) {
  if (kind == "sandbox") return launchShell(l, kConsoleScript, {"sandbox", "console", app, "--project", project});
  return launchShell(l, kConsoleScript, {"console", app, "--project", project});
}

tui::Captured capture(const Context& ctx, const Launcher& l, const std::vector<std::string>& args,
                      const CaptureLimits& limits) {
  std::vector<std::string> env = childEnv(*l.root, *l.deps);
  setEntry(env, "NO_COLOR", "1");
  process::Spec spec{.program = l.self,
                     .args = args,
                     .environment = std::move(env),
                     .nullInput = true,
                     .stdoutMode = process::Output::capture,
                     .mergeStderr = true,
                     .captureLimit = limits.maxBytes};
  // The deadline goes on a context of its own, so that afterwards it can be told from an end of
  // ctx.
  Context timed = ctx.withTimeout(limits.deadline);
  tui::Captured captured;
  process::Result result;
  try {
    result = runProcess(timed, spec);
  } catch (const process::StoppedError& stopped) {
    result = stopped.result();  // how it ended is told below
  } catch (...) {
    captured.err = captureError(std::current_exception());
    return captured;
  }
  // Also reached after a stop, so what the result holds of the child's output is kept.
  captured.out = std::move(result.out);
  if (result.cut) {
    // Puts the mark on a line of its own when the output was cut in the middle of one.
    if (!captured.out.empty() && captured.out.back() != '\n') captured.out += '\n';
    captured.out += cutMark(limits.maxBytes);
  }
  // ctx is asked first because its end also ends timed and would otherwise read as a passed
  // deadline. The exit status comes last, so that a stopped child is reported by the reason for
  // the stop.
  if (ctx.done()) {
    captured.err = contextError(ctx).clone();
  } else if (timed.done()) {
    // Fractional seconds keep short limits exact: 1500 ms reads "1.5s", the default "60s".
    auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(limits.deadline).count();
    captured.err = std::make_shared<Error>(fmt::format("still running after {:g}s: stopped", seconds));
  } else if (!result.success()) {
    captured.err = std::make_shared<Error>(result.failureText());
  }
  return captured;
}

}  // namespace vorn::cmd
