#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "client/client.h"
#include "cmd/orgs/orgs.h"

namespace vorn::cmd {

namespace {

constexpr const char* kSetLimitsLongHelp =
    "Update per-org limits. Requires owner/admin membership in the\n"
    "AmbrelForge instance org. Omitted flags are left unchanged.\n"
    "\n"
    "Without --org the caller's own org is targeted.";

struct LimitsOptions {
  std::string org;
  int maxProjects = 0;
  int vmCap = 0;
  int maxCpu = 0;
  int maxMemoryMb = 0;
};

// A limit is sent when its flag was given, whatever the value: 0 is a limit too.
std::optional<int32_t> given(const cli::Command& cmd, const char* flag, int value) {
  return cmd.flagChanged(flag) ? std::optional<int32_t>(value) : std::nullopt;
}

void setLimits(cli::Command& cmd, const session::Deps& deps, const LimitsOptions& opts) {
  const Context& ctx = cmd.context();
  std::string target = opts.org;
  if (target.empty()) target = withStep("get org", [&] { return deps.client->getOrg(ctx); }).id;
  client::OrgLimitsChange change{
      .maxProjects = given(cmd, "max-projects", opts.maxProjects),
      .vmCap = given(cmd, "vm-cap", opts.vmCap),
      .maxCpu = given(cmd, "max-cpu", opts.maxCpu),
      .maxMemoryMb = given(cmd, "max-memory-mb", opts.maxMemoryMb),
  };
  if (!change.maxProjects && !change.vmCap && !change.maxCpu && !change.maxMemoryMb) {
    throw Error("at least one of --max-projects, --vm-cap, --max-cpu, --max-memory-mb is required");
  }
  auto limits = withStep("update org limits", [&] { return deps.client->updateOrgLimits(ctx, target, change); });
  cmd.out() << fmt::format(
      "Org:            {} ({})\n"
      "Max projects:   {}\n"
      "VM cap:         {}\n"
      "Max CPU:        {}\n"
      "Max memory MB:  {}\n",
      text::visible(limits.name), text::visible(limits.id), limits.maxProjects, limits.vmCap, limits.maxCpu,
      limits.maxMemoryMb);
}

}  // namespace

std::unique_ptr<cli::Command> orgsSetLimitsCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<LimitsOptions>();
  auto cmd = cli::Command::make({
      .use = "set-limits",
      .shortHelp = "Update org limits (platform admins only)",
      .longHelp = kSetLimitsLongHelp,
      .run = [deps, opts](cli::Command& cmd, const cli::Args&) { setLimits(cmd, *deps, *opts); },
  });
  auto& flags = cmd->flags();
  // Shadows the global --org: it names the organisation whose limits change,
  // not the one the request is sent as.
  flags.addText("org", 0, &opts->org, "", "Target org ID (defaults to the caller's org)");
  flags.addInt("max-projects", 0, &opts->maxProjects, 0, "Maximum number of projects");
  flags.addInt("vm-cap", 0, &opts->vmCap, 0, "Maximum number of running VMs");
  flags.addInt("max-cpu", 0, &opts->maxCpu, 0, "Maximum CPU cores per deployment");
  flags.addInt("max-memory-mb", 0, &opts->maxMemoryMb, 0, "Maximum memory (MB) per deployment");
  return cmd;
}

}  // namespace vorn::cmd
