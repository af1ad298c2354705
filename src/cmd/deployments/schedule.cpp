/*
 * Shows, changes or removes the timetable that stops and starts a deployment. The flags fill
 * ScheduleOptions, and changeOf turns them into the parts that were really given. Removal is a
 * request of its own. Otherwise the current timetable is read first, and when something was given,
 * merged lays the change over it and the whole is written back. Both showing and changing end in
 * printSchedule.
 */
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

constexpr const char* kScheduleLongHelp =
    "A timetable stops a deployment at one time and starts it at another, for\n"
    "example to shut a staging app down overnight and at weekends. Times are cron\n"
    "expressions (minute hour day-of-month month day-of-week) in the given timezone.\n"
    "\n"
    "Without flags the timetable is shown.\n"
    "\n"
    "  vornctl deployments schedule my-app --project p --stop \"0 20 * * 1-5\" --start \"0 7 * * 1-5\" "
    "--timezone Europe/Berlin\n"
    "  vornctl deployments schedule my-app --project p --stop \"0 22 * * *\"      change one side, keep the other\n"
    "  vornctl deployments schedule my-app --project p --off                     pause it, keep the times\n"
    "  vornctl deployments schedule my-app --project p --on                      resume it\n"
    "  vornctl deployments schedule my-app --project p --remove                  delete it\n"
    "\n"
    "Only a deployment that scales to zero is woken by traffic; a scheduled stop holds\n"
    "until the schedule (or you) starts it again.";

// Raw flag values. An empty string here may mean a flag left out or one given as empty, which is
// why the code decides by ScheduleChange and not by these fields, except for remove.
struct ScheduleOptions {
  std::string stop;
  std::string start;
  std::string timezone;
  bool on = false;
  bool off = false;
  bool remove = false;
};

// What the command line changes. A text flag counts when it is given, even
// with an empty value (which clears that part); a switch counts when set.
struct ScheduleChange {
  std::optional<std::string> stop;
  std::optional<std::string> start;
  std::optional<std::string> timezone;
  bool on = false;
  bool off = false;

  // Tests whether a part is present, not what it holds, so --stop "" counts as a change. Removal
  // is not part of it, which lets the check below ask whether --remove came together with
  // something else.
  bool any() const { return stop || start || timezone || on || off; }
};

// Asks the command whether the flag was given instead of looking at the value, which keeps an
// explicit empty text apart from a missing flag.
std::optional<std::string> givenText(const cli::Command& cmd, std::string_view flag, const std::string& value) {
  return cmd.flagChanged(flag) ? std::optional<std::string>(value) : std::nullopt;
}

// Only reads its arguments, so the check and the action can each call it and get the same answer.
ScheduleChange changeOf(const cli::Command& cmd, const ScheduleOptions& opts) {
  return {.stop = givenText(cmd, "stop", opts.stop),
          .start = givenText(cmd, "start", opts.start),
          .timezone = givenText(cmd, "timezone", opts.timezone),
          .on = opts.on,
          .off = opts.off};
}

// The whole timetable to write: the current one with the given parts
// replaced. Setting a time activates a paused timetable; a new time zone
// alone keeps its state.
client::DeploymentScheduleRequest merged(const client::DeploymentSchedule& current, const ScheduleChange& change) {
  // Starts from the stored state, and off takes precedence over the rest: --off --stop "0 22 * *
  // *" saves the new time but leaves the timetable paused. Clearing a side with --stop "" counts
  // as setting a time here and so activates it.
  bool enabled = current.enabled;
  if (change.off) {
    enabled = false;
  } else if (change.on || change.stop || change.start) {
    enabled = true;
  }
  // value_or falls back to the current value only when the part was not given; a given empty text
  // replaces it. For a timetable with stop "0 20 * * *" and start "0 7 * * *", --stop "0 22 * * *"
  // sends the new stop with the old start.
  return {.startCron = change.start.value_or(current.startCron),
          .stopCron = change.stop.value_or(current.stopCron),
          .timezone = change.timezone.value_or(current.timezone),
          .enabled = enabled};
}

// Writes nothing for a side without an expression. The next time needs both an active timetable
// and a time from the platform, so a paused one shows its expressions alone.
void printSide(std::ostream& out, std::string_view label, const std::string& cron,
               const std::optional<std::string>& next, bool enabled) {
  if (cron.empty()) return;
  std::string line = fmt::format("  {}{}", label, text::visible(cron));
  if (enabled && next) line += fmt::format("   next: {}", text::visible(*next));
  out << line << "\n";
}

// A heading, then a line for each side that has an expression, stop before
// start, each with the platform's next time while the timetable is active;
// without expressions, how to set one.
void printSchedule(std::ostream& out, const std::string& app, const client::DeploymentSchedule& schedule) {
  // Both sides must be empty for this hint; a timetable with only a stop or only a start is
  // printed below as usual.
  if (schedule.stopCron.empty() && schedule.startCron.empty()) {
    out << fmt::format(
        "{0} has no schedule. Set one with: vornctl deployments schedule {0} --project <project> "
        "--stop \"0 20 * * *\" --start \"0 7 * * *\"\n",
        text::visible(app));
    return;
  }
  // An empty time zone is displayed as UTC, the default named in the flag's help; the stored value
  // is not touched.
  out << fmt::format("Schedule of {} ({}, {}):\n", text::visible(app), schedule.enabled ? "active" : "paused",
                     schedule.timezone.empty() ? "UTC" : text::visible(schedule.timezone));
  printSide(out, "stop   ", schedule.stopCron, schedule.nextStopAt, schedule.enabled);
  printSide(out, "start  ", schedule.startCron, schedule.nextStartAt, schedule.enabled);
}

}  // namespace

std::unique_ptr<cli::Command> deploymentsScheduleCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<ScheduleOptions>();
  auto cmd = appCommand(
      deps,
      {.use = "schedule <app>",
       .shortHelp = "Show or set when a deployment is stopped and started",
       .longHelp = kScheduleLongHelp},
      [opts](const cli::Command& cmd, const cli::Args&) {
        // Rejects contradictory flags from the command line alone, without using the client or the
        // project.
        ScheduleChange change = changeOf(cmd, *opts);
        if (opts->remove && change.any()) throw Error("--remove cannot be combined with other changes");
        if (change.on && change.off) throw Error("--on and --off contradict each other");
      },
      [deps, opts](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        const std::string& app = args[0];
        // Returns before the read below, since a removal does not need the current timetable and
        // leaves none to print.
        if (opts->remove) {
          withStep("remove schedule", [&] { deps->client->deleteDeploymentSchedule(ctx, project.id, app); });
          cmd.out() << fmt::format("Schedule of {} removed.\n", text::quoted(app));
          return;
        }
        // Needed for a change as well as for showing: the write takes a complete timetable, so the
        // parts not given have to come from here.
        auto current =
            withStep("read schedule", [&] { return deps->client->getDeploymentSchedule(ctx, project.id, app); });
        ScheduleChange change = changeOf(cmd, *opts);
        if (change.any()) {
          // Replaces current with the platform's answer, so what is printed afterwards, next times
          // included, reflects the saved timetable and not the one read before.
          current = withStep("save schedule", [&] {
            return deps->client->putDeploymentSchedule(ctx, project.id, app, merged(current, change));
          });
        }
        printSchedule(cmd.out(), app, current);
      });
  // These pointers lead into the shared options, which both callbacks keep alive. The names stop,
  // start and timezone must match the ones changeOf asks about, or a given flag would not count as
  // a change.
  auto& flags = cmd->flags();
  flags.addText("stop", 0, &opts->stop, "", "Cron expression for stopping, e.g. \"0 20 * * 1-5\"");
  flags.addText("start", 0, &opts->start, "", "Cron expression for starting, e.g. \"0 7 * * 1-5\"");
  flags.addText("timezone", 0, &opts->timezone, "", "Time zone of the expressions, e.g. Europe/Berlin (default UTC)");
  flags.addToggle("on", 0, &opts->on, false, "Resume a paused schedule");
  flags.addToggle("off", 0, &opts->off, false, "Pause the schedule, keeping its times");
  flags.addToggle("remove", 0, &opts->remove, false, "Delete the schedule");
  return cmd;
}

}  // namespace vorn::cmd
