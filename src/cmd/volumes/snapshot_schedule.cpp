/*
 * Builds the command that shows or changes a volume's automatic snapshots. Parsed flags land in
 * one shared options object, which both callbacks read. One callback rejects contradictory flags;
 * the other finds the volume, lets policyChange decide between reading and saving, and prints the
 * policy that the platform answers with.
 */
#include "cmd/volumes/snapshot_schedule.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/project_command.h"
#include "cmd/volumes/volumes.h"

namespace vorn::cmd {

namespace {

// The initial hour and count repeat the defaults given to the flags at the end of
// snapshotsScheduleCmd; keep the two in step.
struct SnapshotScheduleOptions {
  int hourUTC = 2;
  int keep = 7;
  bool off = false;
  bool on = false;
};

// Only what stands on the command line travels: the defaults of --at and
// --keep stay the platform's unless typed. Nothing means a read.
std::optional<client::SnapshotPolicyRequest> policyChange(const cli::Command& cmd, const SnapshotScheduleOptions& opts) {
  // Asking whether the flag was typed, not whether its value differs, makes "--at 2" a change
  // although 2 is the default.
  const bool hourGiven = cmd.flagChanged("at");
  const bool keepGiven = cmd.flagChanged("keep");
  if (!hourGiven && !keepGiven && !opts.off && !opts.on) return std::nullopt;
  // Any change without --off also enables the schedule: "--at 3" alone sends enabled = true and
  // hour 3, and leaves keep unset.
  client::SnapshotPolicyRequest request{.enabled = !opts.off};
  if (hourGiven) request.hourUTC = opts.hourUTC;
  if (keepGiven) request.keep = opts.keep;
  return request;
}

}  // namespace

// An enabled policy with hour 3 and keep 10 reads "every day at 03:00 UTC, newest 10 kept". A
// disabled one gets a single line, and its past runs are not mentioned.
void printPolicy(std::ostream& out, std::string_view volumeName, const client::SnapshotPolicy& policy) {
  std::string name = text::quoted(volumeName);
  if (!policy.enabled) {
    out << fmt::format("Volume {}: automatic snapshots are off.\n", name);
    return;
  }
  out << fmt::format("Volume {}: a recovery point every day at {:02}:00 UTC, newest {} kept.\n", name,
                     policy.hourUTC, policy.keep);
  // A failure takes the place of the last run's time. With neither a failure nor a recorded run,
  // nothing more is printed.
  if (policy.lastStatus == "error") {
    out << fmt::format("The last automatic run failed: {} (retried shortly).\n",
                       text::visible(policy.lastError.value_or("no reason given")));
  } else if (policy.lastRunAt) {
    out << fmt::format("Last automatic run: {}\n", text::visible(*policy.lastRunAt));
  }
}

std::unique_ptr<cli::Command> snapshotsScheduleCmd(session::DepsPtr deps) {
  // The flags write through plain pointers into this object after the function has returned; the
  // callbacks' shared ownership keeps it alive for them.
  auto opts = std::make_shared<SnapshotScheduleOptions>();
  auto cmd = projectCommand(
      deps,
      {.use = "schedule <volume>",
       .shortHelp = "Show or set the automatic daily snapshot (--at, --keep, --off)",
       .longHelp = "Without flags, shows the volume's automatic-snapshot schedule.\n\n"
                   "  vornctl volumes snapshots schedule data --project app --at 3 --keep 10\n"
                   "  vornctl volumes snapshots schedule data --project app --off\n\n"
                   "--at is the hour in UTC (0-23); --keep is how many automatic ones to keep (1-14).\n"
                   "Recovery points you took yourself are never removed by the schedule.",
       .args = cli::exactArgs(1)},
      [opts](const cli::Command& cmd, const cli::Args&) {
        if (opts->off && (cmd.flagChanged("at") || cmd.flagChanged("keep") || opts->on)) {
          throw Error("--off cannot be combined with --at, --keep or --on");
        }
      },
      [deps, opts](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto volume = findVolume(ctx, *deps, project, args[0]);
        // The ranges of the help text are the platform's to enforce.
        auto change = policyChange(cmd, *opts);
        // Both calls yield a policy, so what is printed after a save is the platform's answer,
        // including settings that were not typed.
        auto policy =
            change ? withStep("save schedule",
                              [&] { return deps->client->putSnapshotPolicy(ctx, project.id, volume.id, *change); })
                   : withStep("read schedule",
                              [&] { return deps->client->getSnapshotPolicy(ctx, project.id, volume.id); });
        printPolicy(cmd.out(), volume.name, policy);
      });
  auto& flags = cmd->flags();
  flags.addInt("at", 0, &opts->hourUTC, 2, "Hour of the day in UTC (0-23)");
  flags.addInt("keep", 0, &opts->keep, 7, "How many automatic recovery points to keep (1-14)");
  flags.addToggle("off", 0, &opts->off, false, "Turn automatic snapshots off (existing ones stay)");
  flags.addToggle("on", 0, &opts->on, false, "Turn automatic snapshots on with the current or default settings");
  return cmd;
}

}  // namespace vorn::cmd
