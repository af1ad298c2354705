/*
 * Runs a whole deployment from the project file to a healthy app. runDeploy loads the
 * configuration, looks up the organization and project, settles volumes, applies network rules,
 * obtains the image, provisions databases and then submits the request. The order matters: the
 * user's only chance to decline comes before the first change, and the request needs the results
 * of the earlier steps. A staged deployment ends after submission; a normal one waits for health
 * and then deploys the jobs with the same image.
 */
#include "cmd/deploy/deploy.h"

#include <memory>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/interrupt.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/deploy/volumes.h"
#include "cmd/deploy/wait.h"
#include "cmd/pipeline/config.h"
#include "cmd/pipeline/databases.h"
#include "cmd/pipeline/egress.h"
#include "cmd/pipeline/image.h"
#include "cmd/pipeline/jobs.h"
#include "cmd/pipeline/outcome.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

constexpr const char* kDeployLongHelp =
    "deploy reads vorn.toml from the current directory, builds and pushes a\n"
    "Docker image to the vorn registry, then submits a new deployment to vorn-api.\n"
    "\n"
    "The project must already exist (create with: vornctl projects create <name>).\n"
    "\n"
    "With --image the build and the push are skipped and the deployment runs the\n"
    "given image as it is, so no Docker is needed on this machine. The image must be\n"
    "one the platform can pull without credentials: a public image, or one in the\n"
    "vorn registry. vorn.toml still decides the size, port, environment and volumes.\n"
    "\n"
    "  vornctl deploy --project p --image docker.io/library/nginx:1.27\n"
    "\n"
    "With --preview the app is deployed under another name, <app>-<name>, next to the\n"
    "real one: for the duration of a pull request. See \"vornctl preview --help\".\n"
    "\n"
    "  vornctl deploy --project p --preview pr-12";

// Translates the project file into the request without any client call. Image and attachments are
// passed in because they are settled by earlier steps and not read from the file.
client::CreateDeploymentRequest deploymentRequest(const projectfile::VornConfig& config, const std::string& image,
                                                  const std::vector<client::VolumeAttachment>& attachments,
                                                  bool stage) {
  const auto& deploy = config.deploy;
  // Two fields are derived here: isPrivate selects "internal" over "public", and an empty health
  // check type is sent as "http".
  client::CreateDeploymentRequest request{
      .appName = config.app.name,
      .image = image,
      .cpu = deploy.cpu,
      .memoryMB = deploy.memoryMB,
      .port = deploy.port,
      // A file without [env] has an empty one: sent as {}, not null.
      .env = client::TextMap(config.env),
      .healthPath = deploy.healthPath,
      .scaleToZero = deploy.scaleToZero,
      .serviceScope = deploy.isPrivate ? "internal" : "public",
      .healthCheckType = deploy.healthCheckType.empty() ? "http" : deploy.healthCheckType,
      .healthCheckPort = deploy.healthCheckPort,
      .volumes = client::List<client::VolumeAttachment>(attachments),
      .minReplicas = deploy.minReplicas,
      .maxReplicas = deploy.maxReplicas,
      .verifyDomains = config.app.verifyDomains,
      .staged = stage,
  };
  // Unlike env, labels are set only when there are some; otherwise the field keeps its default.
  if (!config.labels.empty()) request.labels = client::TextMap(config.labels);
  return request;
}

}  // namespace

// Stops at the first step that throws. Steps already done, such as network rules, a pushed image
// or databases, are not undone here.
void runDeploy(cli::Command& cmd, const session::Deps& deps, const DeployOptions& opts) {
  // Everything below uses this derived context and not cmd.context(), so that an interrupt reaches
  // whichever step is running. The guard on the next line has to stay in scope until the function
  // returns.
  const Context ctx = cmd.context().withCancel();
  CancelOnInterrupt interrupt(ctx);
  std::ostream& out = cmd.out();

  auto [config, rules] = loadDeployConfig(cmd.err(), opts.image, opts.preview, opts.ttl, opts.stage);
  // Fetched for its name, which deployImage needs along with the project's name.
  auto org = withStep("get org", [&] { return deps.client->getOrg(ctx); });
  auto project = session::resolveProject(ctx, deps, opts.project);

  // Asked before anything changes, so that a no leaves the project as it was.
  auto attachments = resolveVolumes(ctx, deps, out, project.id, config, project.name);
  // A no is a normal end of the command, not an error. Everything before this point only reads or
  // asks.
  if (!confirmVolumes(ctx, cmd, attachments, opts.yes)) return;

  applyNetwork(ctx, deps, cmd.err(), project.id, project.name, config.network, rules);
  // With --image this stands for the given image, otherwise for the one built. The same reference
  // goes to the deployment and later to the jobs.
  std::string image = deployImage(ctx, deps, out, cmd.err(), opts.image, org.name, project.name);
  // Comes before the request, so the databases are in place when the app that uses them is
  // created.
  provisionDatabases(ctx, deps, out, project.id, config);

  // Progress shows before the step it announces, in a log file or a pipe too.
  out << fmt::format("Deploying to project {} (ID: {})...\n", text::quoted(project.name),
                     text::visible(project.id))
      << std::flush;
  // Declared outside the try block because the staged and the normal path both read it afterwards.
  client::DeploymentCreated created;
  try {
    created = deps.client->createDeployment(ctx, project.id, deploymentRequest(config, image, attachments, opts.stage));
  } catch (...) {
    // Called inside the handler, while the caught exception is still the current one.
    deploymentError(project.name);
  }

  const std::string& app = config.app.name;
  // Returns before waitHealthy and deployJobs, so a staged version is not waited for and its jobs
  // are not deployed.
  if (opts.stage) {
    printStaged(out, app, project.name, created.nextURL);
    return;
  }
  // Has no newline at its end, so the flush is needed to show the text while waitHealthy is
  // running.
  out << (config.deploy.worker
              ? fmt::format("Worker {} submitted. Waiting for it to start", text::quoted(app))
              : fmt::format("Deployment {} submitted. Waiting for VM to start and become healthy", text::quoted(app)))
      << std::flush;
  waitHealthy(ctx, deps, out, project, config, created);
  // Reached only when waitHealthy returns normally, so jobs are not deployed if the wait throws.
  deployJobs(ctx, deps, out, cmd.err(), project, config, image);
}

std::unique_ptr<cli::Command> deployCmd(session::DepsPtr deps) {
  // The flags below point into this object, and the callback's copy keeps it alive until runDeploy
  // reads it.
  auto opts = std::make_shared<DeployOptions>();
  auto cmd = cli::Command::make({
      .use = "deploy",
      .shortHelp = "Build, push, and deploy the current directory via vorn.toml",
      .longHelp = kDeployLongHelp,
      .run = [deps, opts](cli::Command& cmd, const cli::Args&) { runDeploy(cmd, *deps, *opts); },
  });
  auto& flags = cmd->flags();
  flags.addText("project", 0, &opts->project, "", "Project name to deploy to (required)");
  flags.markRequired("project");
  flags.addToggle("stage", 0, &opts->stage, false,
                  "Start the new version beside production on <app>--next.<domain>; production changes only on "
                  "'vornctl deployments promote'");
  flags.addText("ttl", 0, &opts->ttl, "",
                "With --preview: stop the preview after this long, e.g. 72h or 7d (it keeps its data until deleted)");
  flags.addText("preview", 0, &opts->preview, "",
                "Deploy as a preview named <app>-<name> (for example pr-12): no custom domains or volumes, own "
                "databases, scale to zero");
  flags.addText("image", 0, &opts->image, "",
                "Deploy this existing image instead of building one (no Docker needed)");
  // Passed only to confirmVolumes, the one place in runDeploy that takes it.
  flags.addToggle("yes", 'y', &opts->yes, false, "Skip confirmation prompt (for CI/non-interactive use)");
  return cmd;
}

}  // namespace vorn::cmd
