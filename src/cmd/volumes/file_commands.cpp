// ls, cp and rm under volumes: files on a volume of a running app.

#include <sstream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/interrupt.h"
#include "base/output_streams.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/remote_app.h"
#include "cmd/volumes/copy.h"
#include "cmd/volumes/files.h"
#include "cmd/volumes/volumes.h"
#include "exec/remote.h"

namespace vorn::cmd {

namespace {

// Flag values of one command. They are filled when the command line is parsed and read when the
// command runs.
struct VolumeFileOptions {
  std::string project;
  // Bound to a flag by rm alone; for ls and cp it stays false.
  bool recursive = false;
};

}  // namespace

// Resolves the argument to a volume and a path below its mount, has the app list that folder, and
// prints the result once it is complete.
std::unique_ptr<cli::Command> volumesLsCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<VolumeFileOptions>();
  auto cmd = cli::Command::make({
      .use = "ls <app>[:<path>] --project <project>",
      .shortHelp = "List the files on a volume of a running app",
      .longHelp = fmt::format(
          "List a folder on a volume the app has mounted. The path is absolute (below a mount\n"
          "path) or relative to the app's only volume; without one, the volume's top folder is listed.\n\n{}",
          kConsoleAccessNote),
      .example = "  vornctl volumes ls web --project shop\n  vornctl volumes ls web:/data/uploads --project shop",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        const Context& ctx = cmd.context();
        // An argument that doesn't split is taken whole as the app's name: "web" becomes app "web"
        // with an empty path, which the next line fills in.
        RemotePath remote = splitRemote(args[0]).value_or(RemotePath{args[0], ""});
        // The mount path stands in for the missing path, so resolveTarget handles both forms of
        // the argument alike. This costs a lookup of the mounts that is skipped when a path was
        // given.
        if (remote.path.empty()) remote.path = mountsOf(ctx, *deps, opts->project, remote.app).front();
        VolumeTarget target = resolveTarget(ctx, *deps, opts->project, remote.app, remote.path);
        // The listing is collected in memory first, so an operation that throws halfway prints
        // nothing.
        std::ostringstream listing;
        runVolumeOp(ctx, *deps, opts->project, VolumeOp::list, exec::noInput, target, {}, listing);
        printListing(cmd.out(), listing.str());
      },
  });
  // The flag writes through a raw pointer into opts. The run closure holds a shared_ptr to the
  // same object, which keeps it alive after this function returns.
  projectFlag(*cmd, &opts->project);
  return cmd;
}

// Decides the direction of the copy from which argument has the remote form, then leaves the
// transfer to upload or download.
std::unique_ptr<cli::Command> volumesCpCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<VolumeFileOptions>();
  auto cmd = cli::Command::make({
      .use = "cp <source> <destination> --project <project>",
      .shortHelp = "Copy a file to or from a volume of a running app",
      .longHelp = fmt::format(
          "Copy one file between this machine and a volume the app has mounted. One side is\n"
          "<app>:<path>; \"-\" is stdin or stdout. Copying to a folder keeps the file name; an existing\n"
          "file is replaced.\n\n{}",
          kConsoleAccessNote),
      .example = "  vornctl volumes cp backup.sql web:/data/ --project shop\n"
                 "  vornctl volumes cp web:/data/report.pdf . --project shop\n"
                 "  vornctl volumes cp web:/data/app.log - --project shop | tail",
      .args = cli::exactArgs(2),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        auto from = splitRemote(args[0]);
        auto to = splitRemote(args[1]);
        // Equal answers mean two remote sides or two local ones, and both are refused. After this
        // check exactly one of the two optionals holds a value, which the dereferences below rely
        // on.
        if (from.has_value() == to.has_value()) {
          throw Error("one side must be <app>:<path> and the other a local file or -");
        }
        // An interrupt ends the copy through its error path, so that neither
        // side keeps a partial file.
        const Context ctx = cmd.context().withCancel();
        // Lives until the closure returns and so covers the whole transfer. It must be given the
        // same context that upload and download get, or an interrupt would not reach the running
        // operation.
        CancelOnInterrupt interrupt(ctx);
        // A remote destination means the first argument is the local source; otherwise the check
        // above ensures that the first one is remote.
        if (to) {
          upload(ctx, cmd, *deps, opts->project, args[0], *to);
        } else {
          download(ctx, cmd, *deps, opts->project, *from, args[1]);
        }
      },
  });
  projectFlag(*cmd, &opts->project);
  return cmd;
}

// Splits the target into its parent folder and last element, because the remove operation gets the
// folder as its target and the name as an argument.
std::unique_ptr<cli::Command> volumesRmCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<VolumeFileOptions>();
  auto cmd = cli::Command::make({
      .use = "rm <app>:<path> --project <project> [-r]",
      .shortHelp = "Delete a file or folder on a volume of a running app",
      .longHelp = fmt::format(
          "Delete a file on a volume the app has mounted, or with -r a folder and everything in\n"
          "it. Only a snapshot brings it back.\n\n{}",
          kConsoleAccessNote),
      .example = "  vornctl volumes rm web:/data/old.log --project shop\n"
                 "  vornctl volumes rm web:/data/cache -r --project shop",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        auto remote = splitRemote(args[0]);
        // Refuses both a bare app name and an empty path before any request. Unlike ls, a delete
        // must not fall back to a volume's top folder.
        if (!remote || remote->path.empty()) throw Error("name it as <app>:<path>, for example web:/data/old.log");
        const Context& ctx = cmd.context();
        VolumeTarget target = resolveTarget(ctx, *deps, opts->project, remote->app, remote->path);
        // The relative path "uploads/old/a.log" gives folder "uploads/old" and name "a.log".
        // Without a slash, as in "old.log", the folder is empty, which stands for the top of the
        // volume.
        auto slash = target.relative.rfind('/');
        std::string folder = slash == std::string::npos ? "" : target.relative.substr(0, slash);
        std::string name = slash == std::string::npos ? target.relative : target.relative.substr(slash + 1);
        DiscardStream discarded;
        // The second argument is passed in either case, as "-r" or as an empty string, so the
        // number of arguments stays the same.
        runVolumeOp(ctx, *deps, opts->project, VolumeOp::remove, exec::noInput,
                    {remote->app, target.mount, folder}, {name, opts->recursive ? "-r" : ""}, discarded);
        // Reached only if the operation didn't throw. The path is rebuilt from the resolved mount,
        // so a relative argument is reported in full: "old.log" on "/data" prints as
        // "/data/old.log".
        cmd.out() << fmt::format("Deleted {}:{}\n", text::visible(remote->app),
                                 text::visible(cleanPath(target.mount + "/" + target.relative)));
      },
  });
  projectFlag(*cmd, &opts->project);
  // Off by default, so deleting a folder with its content has to be asked for each time.
  cmd->flags().addToggle("recursive", 'r', &opts->recursive, false, "Delete a folder with everything in it");
  return cmd;
}

}  // namespace vorn::cmd
