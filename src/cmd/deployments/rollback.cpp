/*
 * Rolls a deployment back to an earlier revision. The callback lists the newest revisions, lets
 * pickRevision choose one by position or by the end of its id, checks that the id can go into a
 * request path, and asks for confirmation unless --force is given. Only then does it send the
 * rollback, with the full id of the chosen revision. The steps before that only read, so a refusal
 * or an error in them changes nothing.
 */
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/text.h"
#include "client/client.h"
#include "client/request_path.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

constexpr const char* kRollbackLongHelp =
    "Redeploys an earlier image with the CPU, memory, environment and replica count it\n"
    "had. Without a revision the one before the newest is used, which undoes the last\n"
    "deploy or change. A revision is the id from \"vornctl deployments revisions\"; the\n"
    "last characters are enough as long as they are unique.\n"
    "\n"
    "The rollback is a deploy of its own and shows up in the history, so it can be\n"
    "undone the same way. A deployment with a volume is stopped and started again,\n"
    "which takes it offline for a short while.";

// Only the newest revisions can be rolled back to.
constexpr int64_t kRollbackWindow = 100;
// Counted in characters from the end of the id; the error message below prints this number, so the
// two cannot drift apart.
constexpr size_t kShortestRevision = 4;

// The revision to go back to: with nothing wanted the one before the newest
// (revisions are newest first), else the one whose id ends with the wanted
// text. Only the wanted text is lower-cased; ids are compared as they are.
const client::DeploymentRevision& pickRevision(const std::vector<client::DeploymentRevision>& revisions,
                                               std::string_view wanted) {
  // An empty argument on the command line ends up here as well, just like a missing one. At least
  // two revisions are needed, since index 0 is the newest and index 1 the one before it.
  if (wanted.empty()) {
    if (revisions.size() < 2) throw Error("there is no earlier revision to roll back to");
    return revisions[1];
  }
  std::string suffix = text::toLowerAscii(wanted);
  if (suffix.size() < kShortestRevision) {
    throw Error(fmt::format("revision {} is too short: give at least {} characters from the end of its id",
                            text::quoted(suffix), kShortestRevision));
  }
  // Pointers, not copies: the result is a reference into the caller's vector, which must therefore
  // outlive it.
  std::vector<const client::DeploymentRevision*> matches;
  // Goes through the whole list instead of stopping at the first hit, so an ambiguous suffix is
  // noticed. With ids ending in 7f3c1a2b and 9e001a2b, "1a2b" matches two and is refused, while
  // "3c1a2b" picks the first.
  for (const auto& revision : revisions) {
    if (revision.id.ends_with(suffix)) matches.push_back(&revision);
  }
  if (matches.empty()) {
    throw Error(
        fmt::format("no revision ends with {}; list them with: vornctl deployments revisions <app> --project <project>",
                    text::quoted(suffix)));
  }
  if (matches.size() > 1) {
    throw Error(fmt::format("{} revisions end with {}; give more of the id", matches.size(), text::quoted(suffix)));
  }
  return *matches.front();
}

// Spells out the image, CPU, memory and replica count of the target, so the user can see what will
// come back before agreeing.
std::string rollbackQuestion(const std::string& app, const client::DeploymentRevision& revision) {
  return fmt::format("Roll {} back to {} ({}, {} CPU, {} MB, {} replica(s))? It is redeployed.", text::quoted(app),
                     text::visible(text::shortID(revision.id)), text::visible(text::shortImage(revision.image)),
                     revision.cpu, revision.memoryMB, revision.replicas);
}

}  // namespace

std::unique_ptr<cli::Command> deploymentsRollbackCmd(session::DepsPtr deps) {
  auto force = std::make_shared<bool>(false);
  auto cmd = appCommand(
      deps,
      {.use = "rollback <app> [revision]",
       .shortHelp = "Put an earlier revision of a deployment back into service",
       .longHelp = kRollbackLongHelp,
       .args = cli::rangeArgs(1, 2)},
      [deps, force](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        const std::string& app = args[0];
        // A suffix is looked up, and its uniqueness judged, within this window only; a revision
        // outside it is reported as not found.
        auto listed = withStep("list revisions", [&] {
          return deps->client->listDeploymentRevisions(ctx, project.id, app, kRollbackWindow);
        });
        // The reference points into listed, which has to stay alive until the final message. The
        // wanted text is needed only during the call, so a temporary will do.
        const auto& revision = pickRevision(listed.revisions, args.size() > 1 ? args[1] : "");
        // The id goes into the rollback's path: refuse it before asking.
        client::checkPathValue(revision.id);
        // With --force the question is never asked, because the condition stops at its first half.
        // Declining is not an error: the command prints a line and returns normally.
        if (!*force && !confirm(ctx, cmd.in(), cmd.out(), rollbackQuestion(app, revision))) {
          cmd.out() << "Aborted.\n";
          return;
        }
        auto result =
            withStep("rollback", [&] { return deps->client->rollbackDeployment(ctx, project.id, app, revision.id); });
        // The id is that of the chosen revision, the image that of the reply. The command does not
        // follow the redeploy and names the command that shows its state instead.
        cmd.out() << fmt::format("Rolling {} back to {} ({}). Check it with: vornctl deployments get {} --project {}\n",
                                 text::quoted(app), text::visible(text::shortID(revision.id)),
                                 text::visible(text::shortImage(result.image)), text::visible(app),
                                 text::visible(project.name));
      });
  cmd->flags().addToggle("force", 0, force.get(), false, "Do not ask for confirmation");
  return cmd;
}

}  // namespace vorn::cmd
