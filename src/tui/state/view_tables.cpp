/*
 * Holds the fixed tables of data views for the three screens: for each tab its label, the command
 * that lists its rows, and the single-key actions on them. Words in braces are placeholders filled
 * in when a command is built, {row} and {row2} from the keys of the selected row. A view's
 * position in its table decides its tab number, because currentView subtracts the count of
 * built-in tabs from the tab index. The tables are built on first use and never change.
 */
#include "tui/state/view_tables.h"

namespace vorn::tui {

namespace {

using Args = std::vector<std::string>;

// Sets no flag, so the command runs as soon as its key is pressed. It suits commands such as
// verify or start, which need neither typed input nor a question first.
Action run(std::string key, std::string label, Args args) {
  return Action{.key = std::move(key), .label = std::move(label), .args = std::move(args)};
}
// Sets confirm, so the command waits for the user's "y". The deletes, the rollback and the other
// steps that are hard to take back are built with it.
Action ask(std::string key, std::string label, Args args) {
  return Action{.key = std::move(key), .label = std::move(label), .args = std::move(args), .confirm = true};
}
// Sets edit, for commands the user has to complete before they run. Capital words such as NAME,
// KEY or LOCAL_FILE are not placeholders but literal text to be typed over, so they belong only in
// actions made here.
Action edit(std::string key, std::string label, Args args) {
  return Action{.key = std::move(key), .label = std::move(label), .args = std::move(args), .edit = true};
}

}  // namespace

// Views of the projects screen. They concern the whole organisation, so no command here uses
// {project} or {app}. Two built-in tabs come before them, which makes Ledger tab 2 and Channels
// tab 10.
const std::vector<ViewDef>& orgViews() {
  // Keys are distinct within one view but repeat across views with other meanings: "a" adds a
  // member in Teams and approves in Approvals. A new action needs a letter that is free in its own
  // view only.
  static const std::vector<ViewDef> views{
      {"Ledger", {"balance", "ledger"}, {edit("t", "top up", {"balance", "topup"})}},
      {"Payments", {"balance", "payments"}, {}},
      {"Members",
       {"members", "list"},
       {edit("n", "invite", {"members", "invite"}), edit("e", "role", {"members", "set-role", "{row}"}),
        ask("d", "remove", {"members", "remove", "{row}"})}},
      {"Invites", {"members", "invitations", "list"}, {ask("d", "revoke", {"members", "invitations", "revoke", "{row}"})}},
      {"Teams",
       {"teams", "list"},
       {edit("n", "new", {"teams", "create"}), edit("a", "add member", {"teams", "add", "{row}"}),
        edit("g", "grant project", {"teams", "grant", "{row}"}), ask("d", "delete", {"teams", "delete", "{row}"})}},
      {"Tokens",
       {"tokens", "list"},
       {edit("n", "new", {"tokens", "create"}), ask("d", "delete", {"tokens", "delete", "{row}"})}},
      {"Approvals",
       {"approvals", "list"},
       {ask("a", "approve", {"approvals", "approve", "{row}"}), ask("x", "deny", {"approvals", "deny", "{row}"})}},
      {"Audit", {"audit"}, {}},
      {"Channels",
       {"notifications", "list"},
       {edit("n", "new", {"notifications", "add"}), run("t", "test", {"notifications", "test", "{row}"}),
        ask("d", "delete", {"notifications", "delete", "{row}"})}},
  };
  // The reference stays valid for the rest of the program, which lets currentView hand out
  // pointers into the table.
  return views;
}

// Views of the apps screen, limited to the open project: every command with arguments ends in
// --project {project}. One built-in tab comes before them, so Sandboxes is tab 1 and Jobs tab 7.
const std::vector<ViewDef>& projectViews() {
  // Snapshots has no command to capture, so its rows must come from a function in Options::tables
  // under exactly that name; renaming the tab means renaming that key as well. Its restore and
  // delete need both row keys: with key "data" and key2 "s1", restore becomes "volumes snapshots
  // restore data s1". The console and open actions carry no arguments, only their flag. Network's
  // remove does not use the selected row; the host is typed in.
  static const std::vector<ViewDef> views{
      {"Sandboxes",
       {"sandbox", "list", "--project", "{project}"},
       {edit("n", "new", {"sandbox", "create", "NAME", "--project", "{project}"}),
        Action{.key = "c", .label = "console", .console = true},
        run("s", "start", {"sandbox", "start", "{row}", "--project", "{project}"}),
        ask("x", "stop", {"sandbox", "stop", "{row}", "--project", "{project}"}),
        ask("w", "reset", {"sandbox", "reset", "{row}", "--yes", "--project", "{project}"}),
        ask("d", "delete", {"sandbox", "delete", "{row}", "--yes", "--project", "{project}"})}},
      {"Secrets",
       {"secrets", "list", "--project", "{project}"},
       {edit("n", "set", {"secrets", "set", "KEY", "--project", "{project}"}),
        ask("d", "delete", {"secrets", "delete", "{row}", "--project", "{project}"})}},
      {"Volumes",
       {"volumes", "list", "--project", "{project}"},
       {edit("n", "new", {"volumes", "create", "NAME", "--size", "1", "--project", "{project}"}),
        edit("u", "resize", {"volumes", "resize", "{row}", "--size", "", "--project", "{project}"}),
        ask("d", "destroy", {"volumes", "destroy", "{row}", "--project", "{project}"})}},
      {"Snapshots",
       {},
       {ask("n", "take", {"volumes", "snapshots", "create", "{row}", "--project", "{project}"}),
        ask("t", "restore", {"volumes", "snapshots", "restore", "{row}", "{row2}", "--project", "{project}"}),
        ask("d", "delete", {"volumes", "snapshots", "delete", "{row}", "{row2}", "--project", "{project}"}),
        edit("e", "schedule", {"volumes", "snapshots", "schedule", "{row}", "--project", "{project}"})}},
      {"Domains",
       {"domains", "list", "--project", "{project}"},
       {run("v", "verify", {"domains", "verify", "{row}", "--project", "{project}"}),
        run("h", "challenge", {"domains", "challenge", "{row}", "--project", "{project}"}),
        Action{.key = "o", .label = "open", .open = true}}},
      {"Databases",
       {"db", "list", "--project", "{project}"},
       {ask("d", "destroy", {"db", "destroy", "{row}", "--project", "{project}"})}},
      {"Jobs",
       {"jobs", "list", "--project", "{project}"},
       {ask("g", "run now", {"jobs", "run", "{row}", "--project", "{project}"}),
        run("v", "runs", {"jobs", "runs", "{row}", "--project", "{project}"}),
        run("l", "logs", {"logs", "{row}", "--project", "{project}"})}},
      {"Network",
       {"network", "show", "--project", "{project}"},
       {edit("n", "allow", {"network", "add", "HOST", "--project", "{project}"}),
        edit("d", "remove", {"network", "remove", "HOST", "--project", "{project}"})}},
  };
  return views;
}

// Views of the app screen, for the open app within its project. Three built-in tabs come before
// them, so Revisions is tab 3 and Files tab 7.
const std::vector<ViewDef>& appViews() {
  // Run now, promote and discard name {app} rather than {row}, so they act on the app whichever
  // row is selected. Files works with {dir}, {file} and {dest} instead, since its paths depend on
  // the folder being shown.
  static const std::vector<ViewDef> views{
      {"Revisions",
       {"deployments", "revisions", "{app}", "--project", "{project}"},
       {ask("b", "roll back", {"deployments", "rollback", "{app}", "{row}", "--project", "{project}"})}},
      {"Env",
       {"deployments", "env", "list", "{app}", "--project", "{project}"},
       {edit("n", "set", {"deployments", "env", "set", "{app}", "KEY=VALUE", "--project", "{project}"}),
        ask("d", "unset", {"deployments", "env", "unset", "{app}", "{row}", "--project", "{project}"})}},
      {"Alerts",
       {"deployments", "alerts", "list", "{app}", "--project", "{project}"},
       {edit("n", "new",
             {"deployments", "alerts", "set", "{app}", "--metric", "cpu_percent", "--threshold", "80", "--project",
              "{project}"}),
        ask("d", "delete", {"deployments", "alerts", "delete", "{app}", "{row}", "--project", "{project}"})}},
      {"Runs",
       {"jobs", "runs", "{app}", "--project", "{project}"},
       {ask("g", "run now", {"jobs", "run", "{app}", "--project", "{project}"})}},
      {"Files",
       {"volumes", "ls", "{dir}", "--project", "{project}"},
       {edit("g", "download", {"volumes", "cp", "{file}", ".", "--project", "{project}"}),
        edit("u", "upload", {"volumes", "cp", "LOCAL_FILE", "{dest}", "--project", "{project}"}),
        ask("d", "delete", {"volumes", "rm", "{file}", "-r", "--project", "{project}"})}},
      {"Staged",
       {"deployments", "staged", "{app}", "--project", "{project}"},
       {ask("p", "promote", {"deployments", "promote", "{app}", "--project", "{project}"}),
        ask("w", "discard", {"deployments", "discard", "{app}", "--project", "{project}"})}},
  };
  return views;
}

}  // namespace vorn::tui
