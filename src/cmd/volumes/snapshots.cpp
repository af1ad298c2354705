// The snapshots group under volumes: a volume's recovery points.

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"
#include "cmd/volumes/snapshot_schedule.h"
#include "cmd/volumes/volumes.h"

namespace vorn::cmd {

namespace {

// A GB here is the binary unit, 1024 cubed or 1073741824 bytes.
constexpr double kBytesPerGB = 1024.0 * 1024.0 * 1024.0;

// 1610612736 bytes show as "1.5 GB". Small sizes round down to "0.0 GB", as 10 MB does, while "-"
// stands for a size of zero or below.
std::string sizeCell(int64_t bytes) {
  return bytes > 0 ? fmt::format("{:.1f} GB", static_cast<double>(bytes) / kBytesPerGB) : "-";
}

// The schedule names its snapshots "auto-<UTC time>".
std::string kindCell(const std::string& name) { return name.starts_with("auto-") ? "automatic" : "manual"; }

// The volume is looked up by name first, because the snapshot calls take its ID; a wrong name
// therefore fails before any snapshot is asked for.
std::unique_ptr<cli::Command> snapshotsListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps, {.use = "list <volume>", .shortHelp = "List a volume's recovery points", .args = cli::exactArgs(1)},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto volume = findVolume(ctx, *deps, project, args[0]);
        auto snapshots =
            withStep("list snapshots", [&] { return deps->client->listSnapshots(ctx, project.id, volume.id); });
        // With nothing to list, the user gets the command that takes a first one, with the volume
        // and project filled in, instead of a bare header row.
        if (snapshots.empty()) {
          cmd.out() << fmt::format(
              "No recovery points. Take one with: vornctl volumes snapshots create {} --project {}\n",
              text::visible(volume.name), text::visible(project.name));
          return;
        }
        TableWriter table(cmd.out());
        table.row({"NAME", "SIZE", "KIND"});
        for (const auto& snapshot : snapshots) {
          table.row({snapshot.name, sizeCell(snapshot.sizeBytes), kindCell(snapshot.name)});
        }
        table.flush();
      });
}

// Without --name the string stays empty and is sent that way, leaving the choice of a name to the
// platform.
std::unique_ptr<cli::Command> snapshotsCreateCmd(session::DepsPtr deps) {
  auto name = std::make_shared<std::string>();
  auto cmd = projectCommand(
      deps,
      {.use = "create <volume>",
       .shortHelp = "Take a recovery point (the deployment must be stopped)",
       .args = cli::exactArgs(1)},
      [deps, name](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto volume = findVolume(ctx, *deps, project, args[0]);
        // Whether the deployment is stopped is the platform's to judge.
        std::string taken = withStep(
            "create snapshot", [&] { return deps->client->createSnapshot(ctx, project.id, volume.id, *name); });
        // The name printed is the one returned by the call, since the request may have carried
        // none. The user needs it for a later restore or delete.
        cmd.out() << fmt::format("Recovery point {} taken for volume {}.\n", text::quoted(taken),
                                 text::quoted(volume.name));
      });
  cmd->flags().addText("name", 0, name.get(), "", "Name for the recovery point (default: a sortable timestamp)");
  return cmd;
}

// Only the volume is looked up before the question. The snapshot's name goes to the platform as
// typed, so a misspelt one is still asked about and left for the delete call to judge.
std::unique_ptr<cli::Command> snapshotsDeleteCmd(session::DepsPtr deps) {
  // Shared between the flag, which writes to it through a plain pointer, and the handler, whose
  // copy keeps it alive once this function has returned.
  auto force = std::make_shared<bool>(false);
  auto cmd = projectCommand(
      deps,
      {.use = "delete <volume> <snapshot>", .shortHelp = "Remove a recovery point", .args = cli::exactArgs(2)},
      [deps, force](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto volume = findVolume(ctx, *deps, project, args[0]);
        const std::string& snapshot = args[1];
        std::string question = fmt::format("Remove recovery point {} of volume {}?", text::quoted(snapshot),
                                           text::quoted(volume.name));
        // The order matters: with force set, confirm is not called at all, so a script can run
        // this without anything on standard input. A refusal ends the command normally, without an
        // error and before any change is requested.
        if (!*force && !confirm(ctx, cmd.in(), cmd.out(), question)) {
          cmd.out() << "Aborted.\n";
          return;
        }
        withStep("delete snapshot", [&] { deps->client->deleteSnapshot(ctx, project.id, volume.id, snapshot); });
        cmd.out() << fmt::format("Recovery point {} removed.\n", text::quoted(snapshot));
      });
  forceFlag(*cmd, force.get());
  return cmd;
}

// Follows the same steps as the delete command: find the volume, ask unless forced, then call. The
// deployment's state is not looked at here, nor is the snapshot's name.
std::unique_ptr<cli::Command> snapshotsRestoreCmd(session::DepsPtr deps) {
  auto force = std::make_shared<bool>(false);
  auto cmd = projectCommand(
      deps,
      {.use = "restore <volume> <snapshot>",
       .shortHelp = "Roll a volume back to a recovery point (discards everything written since)",
       .args = cli::exactArgs(2)},
      [deps, force](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto volume = findVolume(ctx, *deps, project, args[0]);
        const std::string& snapshot = args[1];
        // The question spells out the loss because this is the last stop before the call; the
        // "Aborted." path below leaves the volume as it was.
        std::string question =
            fmt::format("Roll volume {} back to {}? Everything written since is discarded and there is no undo.",
                        text::quoted(volume.name), text::quoted(snapshot));
        if (!*force && !confirm(ctx, cmd.in(), cmd.out(), question)) {
          cmd.out() << "Aborted.\n";
          return;
        }
        // The success line comes after this call, so an error thrown by it leaves no claim of a
        // restore on the output.
        withStep("restore snapshot", [&] { deps->client->restoreSnapshot(ctx, project.id, volume.id, snapshot); });
        cmd.out() << fmt::format("Volume {} restored to {}.\n", text::quoted(volume.name), text::quoted(snapshot));
      });
  forceFlag(*cmd, force.get());
  return cmd;
}

}  // namespace

// This command only groups the others and has no handler of its own. Each subcommand gets its own
// copy of the deps pointer, which its handler captures for when it runs.
std::unique_ptr<cli::Command> volumesSnapshotsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "snapshots",
      .shortHelp = "Recovery points of a volume: take, list, restore, remove, schedule",
      .longHelp = "Recovery points (snapshots) of a volume.\n\n"
                  "A running app holds its volume exclusively, so taking or restoring one needs\n"
                  "the deployment stopped first. A snapshot is crash-consistent. Restoring one\n"
                  "discards everything written since. Automatic snapshots are named\n"
                  "auto-<UTC time>; only those are ever pruned by the schedule's retention.\n"
                  "Ones you take without a name are called manual-<UTC time>.",
  });
  cmd->add(snapshotsListCmd(deps));
  cmd->add(snapshotsCreateCmd(deps));
  cmd->add(snapshotsDeleteCmd(deps));
  cmd->add(snapshotsRestoreCmd(deps));
  cmd->add(snapshotsScheduleCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
