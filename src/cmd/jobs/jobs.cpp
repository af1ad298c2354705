/*
 * Builds the jobs command and its subcommands list, run and runs. Each subcommand comes from
 * projectCommand or appCommand, whose callback is handed the project and then makes one request
 * through deps->client, wrapped in withStep under a name for that step. A job has no record type
 * of its own here: list picks the jobs out of the project's deployments and reads their schedule,
 * timezone and timeout from labels. The callbacks capture deps by value because they run after the
 * functions that build them have returned.
 */
#include <fmt/format.h>

#include "base/display.h"
#include "base/duration.h"
#include "base/error.h"
#include "base/local_time.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "client/deployment_labels.h"
#include "cmd/pipeline/jobs.h"
#include "cmd/shared/families.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

std::unique_ptr<cli::Command> jobsListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps, {.use = "list", .shortHelp = "List the scheduled jobs of a project", .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        auto deployments =
            withStep("list deployments", [&] { return deps->client->listDeployments(cmd.context(), project.id); });
        // The request asks for the whole project's deployments; the selection of jobs happens here
        // on the client side.
        auto jobs = scheduledJobs(deployments);
        // A project without jobs gets a hint and a normal return, not a table that holds only its
        // header.
        if (jobs.empty()) {
          cmd.out() << "No scheduled jobs. Add a [[jobs]] entry to vorn.toml and deploy.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"JOB", "SCHEDULE", "TIMEZONE", "TIMEOUT", "STATUS"});
        for (const auto& job : jobs) {
          // An empty timezone label is shown as UTC, so the column is never blank.
          std::string timezone = client::labelOf(job, kJobTimezoneLabel);
          table.row({job.appName, client::labelOf(job, kJobScheduleLabel), timezone.empty() ? "UTC" : timezone,
                     client::labelOf(job, kJobTimeoutLabel), job.status});
        }
        table.flush();
      });
}

// A job is a deployment of its own: its name goes where an app's does.
std::unique_ptr<cli::Command> jobsRunCmd(session::DepsPtr deps) {
  return appCommand(
      deps,
      {.use = "run <job>",
       .shortHelp = "Start a run of a job now",
       .longHelp = "Starts a run right away, outside the schedule. <job> is the name shown by \"vornctl jobs list\". "
                   "A run that is still going is not started a second time."},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& job = args[0];
        withStep("run job", [&] { deps->client->runJob(cmd.context(), project.id, job); });
        // The call returns once the run has been started, so its outcome is not known here. The
        // suggested command uses --since, which reads the stored history and so still finds the
        // output when a short run is already over.
        cmd.out() << fmt::format("Run of {0} started. Follow it with: vornctl logs {0} --project {1} --since 5m\n",
                                 text::visible(job), text::visible(project.name));
      });
}

// Tests whether a duration is present, not its value: a run of 0 seconds still prints a duration,
// and only a run without one counts as running.
std::string runDuration(const client::JobRun& run) {
  return run.seconds ? formatDuration(std::chrono::seconds(*run.seconds)) : "running";
}

std::unique_ptr<cli::Command> jobsRunsCmd(session::DepsPtr deps) {
  // The flag parser writes into this number and the callback reads it, both after this function
  // has returned. The callback's copy of the shared pointer keeps it alive for the raw pointer
  // given to addInt64.
  auto limit = std::make_shared<int64_t>(20);
  auto cmd = appCommand(
      deps,
      {.use = "runs <job>",
       .shortHelp = "Show the newest runs of a job",
       .longHelp = "Shows when each run started, how long it took and the exit code of its command (0 is success). "
                   "The exit code is read from the run's log and is missing while a run is going or once its log is "
                   "older than 30 days."},
      [deps, limit](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        // The limit is dereferenced inside the callback, so it has the value from the command line
        // and not the one set at build time.
        auto runs = withStep("list runs", [&] {
          return deps->client->listJobRuns(cmd.context(), project.id, args[0], *limit);
        });
        if (runs.empty()) {
          cmd.out() << "No runs yet.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"STARTED", "DURATION", "EXIT"});
        for (const auto& run : runs) {
          // Presence decides here too: exit code 0 prints as "0", and a run without a code prints
          // "-".
          table.row({formatLocal(run.started.instant(), TimeOfDay::seconds), runDuration(run),
                     run.exitCode ? std::to_string(*run.exitCode) : "-"});
        }
        table.flush();
      });
  // The default of 20 stands here and in the initial value of limit above; a change has to touch
  // both.
  cmd->flags().addInt64("limit", 0, limit.get(), 20, "How many runs to show (1 to 100)");
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> jobsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "jobs",
      .shortHelp = "List scheduled jobs, run one now, see how the runs went",
      .longHelp = "A job is a [[jobs]] entry of vorn.toml: your app's image run with another\n"
                  "command on a cron schedule. It costs nothing between runs and is billed for the\n"
                  "time a run takes.\n"
                  "\n"
                  "  vornctl jobs list --project p\n"
                  "  vornctl jobs run my-app-cleanup --project p        start a run now\n"
                  "  vornctl jobs runs my-app-cleanup --project p       the newest runs, with exit code\n"
                  "  vornctl logs my-app-cleanup --project p --since 2h what a run printed",
  });
  cmd->add(jobsListCmd(deps));
  cmd->add(jobsRunCmd(deps));
  cmd->add(jobsRunsCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
