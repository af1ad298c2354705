/*
 * Prints an app's logs from one of two sources. With --since or --until, runLogs hands over to
 * printLogHistory, which reads the stored history. Otherwise it opens the live stream and passes
 * it to filterLogs when a tail or pattern is set, or to copyLogs when the bytes can go out
 * unchanged.
 */
#include <re2/re2.h>

#include "base/error.h"
#include "client/client.h"
#include "cmd/logs/history.h"
#include "cmd/logs/stream.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

// The flag parser fills these fields and runLogs reads them. Empty text means the flag has no
// effect, and if both since and until are empty the live stream is used.
struct LogsOptions {
  std::string project;
  bool follow = false;
  // 0 means no tail; runLogs refuses negative numbers.
  int64_t tail = 0;
  std::string since;
  std::string until;
  std::string grep;
};

constexpr const char* kLogsLongHelp =
    "Prints the logs of a running deployment, and with --follow keeps printing as\n"
    "new lines arrive.\n"
    "\n"
    "  vornctl logs my-app --project p                       what the app has logged\n"
    "  vornctl logs my-app --project p --tail 50              only the last 50 lines\n"
    "  vornctl logs my-app --project p --grep \"error|panic\"   only lines that match (a regular expression)\n"
    "  vornctl logs my-app --project p -f --grep timeout      follow, showing matching lines only\n"
    "\n"
    "Without --since/--until you get the output of the running instance. With either\n"
    "of them you get the history, which survives restarts, crashes and deletes and is\n"
    "kept for 30 days:\n"
    "\n"
    "  vornctl logs my-app --project p --since 2h                  the last two hours, all runs\n"
    "  vornctl logs my-app --project p --since 2d --until 1d       yesterday\n"
    "  vornctl logs my-app --project p --since 2026-11-16T02:00:00Z --grep panic\n"
    "\n"
    "Times are RFC 3339 timestamps or a time ago (90m, 6h, 2d). --tail N keeps the\n"
    "newest N lines of the window; without it at most 5000 are returned.";

void runLogs(cli::Command& cmd, const session::Deps& deps, const LogsOptions& opts, const std::string& app) {
  // Flags that cannot work are refused before anything is sent.
  auto expression = compileGrep(opts.grep);
  if (opts.tail < 0) throw Error("--tail cannot be negative");
  // filterLogs writes a tail only once the stream has ended, so with --follow the lines would be
  // held back for as long as the stream stays open.
  if (opts.tail > 0 && opts.follow) {
    throw Error("--tail shows the end of what has been logged and cannot be combined with --follow");
  }
  const Context& ctx = cmd.context();
  auto project = projectOfApp(ctx, deps, opts.project, app);

  // One bound is enough: --until 1d alone also reads the history.
  if (!opts.since.empty() || !opts.until.empty()) {
    if (opts.follow) throw Error("--since/--until read the history and cannot be combined with --follow");
    // The pattern is sent as typed. On this path the compiled expression has served only to refuse
    // an invalid one.
    printLogHistory(cmd, deps, project.id, app, opts.since, opts.tail, opts.until, opts.grep);
    return;
  }

  auto mode = opts.follow ? client::LogStream::follow : client::LogStream::recent;
  auto stream = withStep("logs", [&] { return deps.client->streamLogs(ctx, project.id, app, mode); });
  // The expression is null without --grep. So --tail 50 alone filters with no pattern and keeps
  // the last 50 lines, while -f --grep timeout filters with tail 0 and writes each match as it
  // arrives.
  if (opts.tail > 0 || expression) {
    filterLogs(stream, cmd.out(), opts.tail, expression.get());
  } else {
    copyLogs(stream, cmd.out());
  }
}

}  // namespace

// The flags hold raw pointers into opts, which the run callback keeps alive through its shared
// pointer. Reading args[0] there relies on exactArgs(1).
std::unique_ptr<cli::Command> logsCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<LogsOptions>();
  auto cmd = cli::Command::make({
      .use = "logs <app>",
      .shortHelp = "Stream logs for a running deployment",
      .longHelp = kLogsLongHelp,
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) { runLogs(cmd, *deps, *opts, args[0]); },
  });
  projectFlag(*cmd, &opts->project);
  auto& flags = cmd->flags();
  flags.addToggle("follow", 'f', &opts->follow, false, "Follow log output");
  flags.addInt64("tail", 0, &opts->tail, 0, "Show only the last N lines (not with --follow)");
  flags.addText("since", 0, &opts->since, "", "Show the history from here: a timestamp or a time ago (90m, 6h, 2d)");
  flags.addText("until", 0, &opts->until, "", "Show the history up to here (default now)");
  flags.addText("grep", 0, &opts->grep, "", "Show only lines that match this regular expression");
  return cmd;
}

}  // namespace vorn::cmd
