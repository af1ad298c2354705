// create, list, destroy and resize under volumes: the block devices of a project.

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"
#include "cmd/volumes/volumes.h"

namespace vorn::cmd {

// Sends the name and size as given, with no look-up for an existing volume of that name
// beforehand.
std::unique_ptr<cli::Command> volumesCreateCmd(session::DepsPtr deps) {
  // The flag parser fills this in after the function has returned, so it lives on the heap and is
  // shared with the handler.
  auto sizeGB = std::make_shared<int64_t>(0);
  auto cmd = projectCommand(
      deps, {.use = "create <name>", .shortHelp = "Create a new volume for a project", .args = cli::exactArgs(1)},
      [deps, sizeGB](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        // The platform judges the size, 0 and below included.
        auto volume = withStep("create volume", [&] {
          return deps->client->createVolume(cmd.context(), project.id, {.name = args[0], .sizeGB = *sizeGB});
        });
        // Name, size and ID come from the platform's answer, not from the flags, so the line
        // reports what was created.
        cmd.out() << fmt::format("Volume {} created ({} GB) — ID: {}\n", text::quoted(volume.name), volume.sizeGB,
                                 text::visible(volume.id));
      });
  cmd->flags().addInt64("size", 0, sizeGB.get(), 0, "Volume size in gigabytes (required)");
  // Being required, the flag has to be typed; the default of 0 only fills the variable until then.
  cmd->flags().markRequired("size");
  return cmd;
}

// Prints one row for each volume in the project, in the order the platform lists them. An empty
// project gets a hint on creating one instead of a table.
std::unique_ptr<cli::Command> volumesListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps, {.use = "list", .shortHelp = "List all volumes for a project", .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        auto volumes = withStep("list volumes", [&] { return deps->client->listVolumes(cmd.context(), project.id); });
        if (volumes.empty()) {
          cmd.out() << fmt::format(
              "No volumes. Create one with: vornctl volumes create <name> --size <gb> --project {}\n",
              text::visible(project.name));
          return;
        }
        TableWriter table(cmd.out());
        table.row({"NAME", "SIZE", "STATUS", "ATTACHED TO", "CREATED"});
        for (const auto& volume : volumes) {
          // The attachment column holds the deployment's ID, not its app name, and "-" for a
          // volume attached to none.
          table.row({volume.name, fmt::format("{} GB", volume.sizeGB), volume.status,
                     volume.attachedDeploymentID.value_or("-"), volume.createdAt});
        }
        table.flush();
      });
}

// Goes from the cheapest refusal to the final step: look the volume up, reject an attached one,
// ask, then delete. Nothing is changed on the platform before the last of these.
std::unique_ptr<cli::Command> volumesDestroyCmd(session::DepsPtr deps) {
  auto force = std::make_shared<bool>(false);
  auto cmd = projectCommand(
      deps,
      {.use = "destroy <name>",
       .shortHelp = "Destroy a volume (permanently deletes the block device)",
       .args = cli::exactArgs(1)},
      [deps, force](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto volume = findVolume(ctx, *deps, project, args[0]);
        // --force skips the question, never this check.
        if (volume.status == "attached") {
          throw Error(fmt::format("volume {} is attached to a deployment — stop the deployment first",
                                  text::quoted(volume.name)));
        }
        // The size is shown along with the name to help the user notice a wrong volume before
        // agreeing.
        std::string question = fmt::format("Are you sure you want to permanently destroy volume {} ({} GB)?",
                                           text::quoted(volume.name), volume.sizeGB);
        // Force is tested first, so a forced run neither prints the question nor reads an answer.
        // Declining counts as a normal end, not as an error.
        if (!*force && !confirm(ctx, cmd.in(), cmd.out(), question)) {
          cmd.out() << "Aborted.\n";
          return;
        }
        withStep("destroy volume", [&] { deps->client->deleteVolume(ctx, project.id, volume.id); });
        cmd.out() << fmt::format("Volume {} destroyed.\n", text::quoted(volume.name));
      });
  forceFlag(*cmd, force.get());
  return cmd;
}

// Compares the asked size with the current one before calling the platform. For a volume of 10 GB,
// 5 is an error, 10 prints a note and changes nothing, and 20 is sent on.
std::unique_ptr<cli::Command> volumesResizeCmd(session::DepsPtr deps) {
  auto sizeGB = std::make_shared<int64_t>(0);
  auto cmd = projectCommand(
      deps,
      {.use = "resize <name>",
       .shortHelp = "Make a volume larger",
       .longHelp = "Grows a volume to the given size in GB. A volume can only be made larger, never\n"
                   "smaller: shrinking would cut off whatever is written past the new end. The\n"
                   "filesystem on it grows with it when the volume is next mounted.",
       .args = cli::exactArgs(1)},
      [deps, sizeGB](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        // The look-up comes first: a missing volume is the answer to any size.
        auto volume = findVolume(ctx, *deps, project, args[0]);
        const int64_t asked = *sizeGB;
        // Tested before the comparison below, which would otherwise answer 0 or a negative size
        // with the message about making a volume smaller.
        if (asked <= 0) throw Error("--size must be above 0");
        std::string name = text::quoted(volume.name);
        if (asked < volume.sizeGB) {
          throw Error(fmt::format("volume {} is {} GB; a volume cannot be made smaller (asked for {} GB)", name,
                                  volume.sizeGB, asked));
        }
        // An equal size counts as success and sends no request, so repeating a finished resize
        // does no harm.
        if (asked == volume.sizeGB) {
          cmd.out() << fmt::format("Volume {} is already {} GB.\n", name, asked);
          return;
        }
        withStep("resize volume", [&] { deps->client->resizeVolume(ctx, project.id, volume.id, asked); });
        // volume still holds the values read before the call, which is why its size serves as the
        // old one here.
        cmd.out() << fmt::format("Volume {} grown from {} GB to {} GB.\n", name, volume.sizeGB, asked);
      });
  cmd->flags().addInt64("size", 0, sizeGB.get(), 0, "New size in GB (required)");
  cmd->flags().markRequired("size");
  return cmd;
}

}  // namespace vorn::cmd
