/*
 * Implements the workspace command group, which shows and edits a stored set of named workspaces,
 * each with a server and a default project. The commands list and current load the file and ask it
 * for the active entry, handing in VORN_WORKSPACE. The others edit the file in a callback that
 * looks the name up first and throws to refuse. Creating and deleting go through
 * auth::changeRemovingSignIn, because the login kept under the name is affected too, while use and
 * set need only File::change.
 */
#include <fmt/format.h>

#include "auth/token.h"
#include "base/display.h"
#include "base/error.h"
#include "base/files.h"
#include "base/process.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "cmd/shared/families.h"
#include "workspace/workspace.h"

namespace vorn::cmd {

namespace {

using workspace::File;

std::string orDash(const std::string& value) { return value.empty() ? "-" : value; }

// Tests only that the sign-in file exists, so "yes" in the list does not mean that the server
// still accepts the login. An Error while finding out counts as no login, which keeps one bad
// entry from failing the whole list.
bool hasLogin(const std::string& name) {
  try {
    return files::exists(workspace::tokenFile(name));
  } catch (const Error&) {
    return false;
  }
}

// set and delete name the workspace without pointing to the list.
Error missingHere(const std::string& name) {
  return Error(fmt::format("workspace {} does not exist", text::quoted(name)));
}

std::unique_ptr<cli::Command> listCmd() {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List workspaces; the active one is marked",
      .run = [](cli::Command& cmd, const cli::Args&) {
        File file = File::load();
        std::string active;
        try {
          // The environment's value is handed in so that the mark follows a selection made for
          // this shell, not just the stored one. If this throws, active stays empty and matches no
          // listed name.
          active = file.active(process::environmentValue("VORN_WORKSPACE")).name;
        } catch (const Error&) {
          // A broken selection only leaves every row unmarked.
        }
        TableWriter table(cmd.out());
        table.row({"", "NAME", "PROJECT", "SERVER", "LOGIN"});
        for (const std::string& name : file.names()) {
          const auto& ws = file.workspaces.at(name);
          // The cells must keep the order of the header row. An inactive acme with project shop,
          // no server and no sign-in file gives "", "acme", "shop", "-", "no".
          table.row({name == active ? "*" : "", name, orDash(ws.project), orDash(ws.server),
                     hasLogin(name) ? "yes" : "no"});
        }
        table.flush();
      },
  });
}

struct WorkspaceCreateOptions {
  std::string project;
  std::string server;
  bool use = false;
};

std::unique_ptr<cli::Command> createCmd() {
  // The flags registered below write through raw pointers into this object after createCmd has
  // returned. The copy of the shared pointer captured by the run handler keeps it alive until
  // then.
  auto opts = std::make_shared<WorkspaceCreateOptions>();
  auto cmd = cli::Command::make({
      .use = "create NAME",
      .shortHelp = "Create a workspace (then: vornctl workspace use NAME && vornctl login)",
      .args = cli::exactArgs(1),
      .run = [opts](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        // Checked before anything changes, since the name also determines which sign-in file is
        // removed.
        workspace::validName(name);
        // A new workspace starts signed out: a sign-in file left under its
        // name (by a deletion cut short) goes, rather than coming back.
        auth::changeRemovingSignIn(cmd.context(), name, [&](File& file) {
          // Looked up in the very File being changed, not in one loaded earlier. Without this test
          // the assignment below would silently replace the existing workspace's settings.
          if (file.workspaces.count(name) > 0) {
            throw Error(fmt::format("workspace {} exists already", text::quoted(name)));
          }
          // Server comes before project here; both are plain strings, so swapping them would still
          // compile. A flag that was not given leaves its field empty, which list shows as a dash.
          file.workspaces[name] = workspace::Workspace{opts->server, opts->project, "", ""};
          if (opts->use) file.current = name;
        });
        cmd.out() << fmt::format("Created workspace {}.{}\n", text::quoted(name),
                                 opts->use ? " It is active; sign in with: vornctl login" : "");
      },
  });
  cmd->flags().addText("project", 0, &opts->project, "", "Project used when a command is not given --project");
  cmd->flags().addText("server", 0, &opts->server, "", "vorn-api URL (default: the built-in one)");
  cmd->flags().addToggle("use", 0, &opts->use, false, "Make it the active workspace");
  return cmd;
}

std::unique_ptr<cli::Command> useCmd() {
  return cli::Command::make({
      .use = "use NAME",
      .shortHelp = "Make a workspace the active one",
      .args = cli::exactArgs(1),
      .run = [](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        File::change([&](File& file) {
          // Checking and storing happen in the same change, so current is not pointed at a name
          // that this file lacks.
          if (file.workspaces.count(name) == 0) throw workspace::missingWorkspace(name);
          file.current = name;
        });
        cmd.out() << fmt::format("Now using workspace {}.\n", text::quoted(name));
      },
  });
}

std::unique_ptr<cli::Command> currentCmd() {
  return cli::Command::make({
      .use = "current",
      .shortHelp = "Print the active workspace",
      .run = [](cli::Command& cmd, const cli::Args&) {
        // Unlike in list, an Error from a broken selection is not caught: without an active
        // workspace there is nothing to print.
        auto [name, ws] = File::load().active(process::environmentValue("VORN_WORKSPACE"));
        cmd.out() << fmt::format("{} (project {}, server {})\n", text::visible(name), text::visible(orDash(ws.project)),
                                 text::visible(orDash(ws.server)));
      },
  });
}

struct WorkspaceSetOptions {
  std::string project;
  std::string server;
};

std::unique_ptr<cli::Command> setCmd() {
  auto opts = std::make_shared<WorkspaceSetOptions>();
  auto cmd = cli::Command::make({
      .use = "set NAME",
      .shortHelp = "Change a workspace's default project or server",
      .args = cli::exactArgs(1),
      .run = [opts](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        File::change([&](File& file) {
          auto found = file.workspaces.find(name);
          if (found == file.workspaces.end()) throw missingHere(name);
          // Asks whether the flag was given, not whether its value is empty, because an empty
          // value is a valid request to clear the field. With --project "" alone, the project is
          // cleared and the server stays as it was.
          if (cmd.flagChanged("project")) found->second.project = opts->project;
          if (cmd.flagChanged("server")) found->second.server = opts->server;
        });
      },
  });
  cmd->flags().addText("project", 0, &opts->project, "", "Default project (empty clears it)");
  cmd->flags().addText("server", 0, &opts->server, "", "vorn-api URL (empty: the built-in one)");
  return cmd;
}

std::unique_ptr<cli::Command> deleteCmd() {
  return cli::Command::make({
      .use = "delete NAME",
      .shortHelp = "Delete a workspace and its login",
      .args = cli::exactArgs(1),
      .run = [](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        // Refused before the change starts, so neither the entry nor its login is touched.
        if (name == "default") throw Error("the default workspace cannot be deleted");
        auth::changeRemovingSignIn(cmd.context(), name, [&](File& file) {
          // erase returns how many entries it removed, so 0 means the name was unknown and no
          // separate lookup is needed.
          if (file.workspaces.erase(name) == 0) throw missingHere(name);
          // Otherwise the stored selection would name an entry that is gone. When another
          // workspace is selected, that selection stays.
          if (file.current == name) file.current.clear();
        });
        cmd.out() << fmt::format("Deleted workspace {}.\n", text::quoted(name));
      },
  });
}

}  // namespace

std::unique_ptr<cli::Command> workspaceCmd() {
  auto cmd = cli::Command::make({
      .use = "workspace",
      .shortHelp = "Switch between logins, servers and default projects",
      .longHelp =
          "A workspace is a named context: which server vornctl talks to, which login it\n"
          "uses, and which project a command uses when --project is not given.\n"
          "\n"
          "  vornctl workspace create acme --project shop     # a second login, project \"shop\"\n"
          "  vornctl workspace use acme && vornctl login       # switch to it and sign in\n"
          "  vornctl deployments list                          # runs in acme / shop\n"
          "  vornctl --workspace default deployments list      # one command in another one\n"
          "\n"
          "VORN_WORKSPACE selects one for a whole shell or CI job. The login you had before\n"
          "workspaces existed is the workspace \"default\".",
      .aliases = {"ws"},
  });
  cmd->add(listCmd());
  cmd->add(createCmd());
  cmd->add(useCmd());
  cmd->add(currentCmd());
  cmd->add(setCmd());
  cmd->add(deleteCmd());
  return cmd;
}

}  // namespace vorn::cmd
