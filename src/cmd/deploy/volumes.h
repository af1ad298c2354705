#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "cli/command.h"
#include "client/records_deployments.h"
#include "projectfile/vorn_config.h"
#include "session/deps.h"

namespace vorn::cmd {

// One attachment per [[volumes]] entry, in file order, each naming a volume
// the project has. Only reads: a volume attached elsewhere is a warning on
// out, a missing one an error with the command that creates it.
std::vector<client::VolumeAttachment> resolveVolumes(const Context& ctx, const session::Deps& deps, std::ostream& out,
                                                     std::string_view projectID,
                                                     const projectfile::VornConfig& config,
                                                     std::string_view projectName);

// Whether the deploy goes on: always without volumes or with --yes; else
// after a yes on the console (an error naming --yes when standard input is
// none). A no prints "Aborted."; the end of the context (an interrupt at the
// question) is its error.
bool confirmVolumes(const Context& ctx, cli::Command& cmd, const std::vector<client::VolumeAttachment>& attachments,
                    bool yes);

}  // namespace vorn::cmd
