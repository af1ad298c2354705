/*
 * Lists the revisions of a deployment, the history that the rollback command picks from. The
 * callback fetches up to --limit revisions, answers an empty history with a sentence, and
 * otherwise leaves the table and its closing line to printRevisions. Neither step sorts: the rows
 * appear in the order the client returns them.
 */
#include <memory>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

constexpr const char* kRevisionsLongHelp =
    "Every deploy, resize, environment change and rollback leaves a revision behind.\n"
    "The newest is on top; the one that runs now is marked with *.\n"
    "\n"
    "  vornctl deployments revisions my-app --project my-project\n"
    "  vornctl deployments rollback my-app --project my-project              go back one revision\n"
    "  vornctl deployments rollback my-app <revision> --project my-project   go back to a given one";

// The revisions, newest first, the one that runs now marked with "*"; then,
// when fewer were listed than exist, how to see more.
void printRevisions(std::ostream& out, const client::DeploymentRevisions& revisions) {
  TableWriter table(out);
  table.row({"", "REVISION", "IMAGE", "CPU", "MEM(MB)", "REPLICAS", "BY", "WHEN"});
  for (const auto& revision : revisions.revisions) {
    // The first column has an empty heading and holds either the mark or a blank. IDs are printed
    // in short form, while rollback matches the end of the full id. A revision without a recorded
    // creator shows "-".
    table.row({revision.current ? "*" : " ", text::shortID(revision.id), text::shortImage(revision.image),
               std::to_string(revision.cpu), std::to_string(revision.memoryMB), std::to_string(revision.replicas),
               revision.createdBy.empty() ? "-" : revision.createdBy, text::when(revision.createdAt)});
  }
  table.flush();
  auto shown = static_cast<int64_t>(revisions.revisions.size());
  // A full list gets no closing line: 20 rows out of 35 print "Showing 20 of 35", 35 out of 35
  // print nothing.
  if (shown < revisions.total) out << fmt::format("\nShowing {} of {}. More with --limit.\n", shown, revisions.total);
}

}  // namespace

std::unique_ptr<cli::Command> deploymentsRevisionsCmd(session::DepsPtr deps) {
  // Lives on in the callback after this function returns, while the flag below writes to it
  // through a raw pointer. The starting value and the flag's default are both 20 and should stay
  // equal.
  auto limit = std::make_shared<int64_t>(20);
  auto cmd = appCommand(deps,
                        {.use = "revisions <app>",
                         .shortHelp = "List what has been deployed: the history a rollback goes back to",
                         .longHelp = kRevisionsLongHelp},
                        [deps, limit](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                          const std::string& app = args[0];
                          auto revisions = withStep("list revisions", [&] {
                            return deps->client->listDeploymentRevisions(cmd.context(), project.id, app, *limit);
                          });
                          // Handled before printing, because printRevisions would write its
                          // heading row even without revisions.
                          if (revisions.revisions.empty()) {
                            cmd.out() << fmt::format("{} has no revisions yet.\n", text::visible(app));
                            return;
                          }
                          printRevisions(cmd.out(), revisions);
                        });
  cmd->flags().addInt64("limit", 0, limit.get(), 20, "How many revisions to show (newest first)");
  return cmd;
}

}  // namespace vorn::cmd
