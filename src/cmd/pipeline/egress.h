#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "client/records_network.h"
#include "projectfile/vorn_config.h"
#include "session/deps.h"

// A project's outbound list as the network commands show it and as deploy
// brings it in line with vorn.toml.
namespace vorn::cmd {

// "Project:", an operator block, "List:", then the destinations as a
// DESTINATION / ADDRESSES table. The terminal view reads this layout.
void printEgress(std::ostream& out, const client::ProjectEgress& egress);

// Replaces the list and prints the platform's reply. Throws
// "set network: <cause>".
void saveEgress(const Context& ctx, const session::Deps& deps, std::ostream& out, std::string_view projectID,
                std::string_view mode, const std::vector<client::EgressRule>& rules);

// Makes the project's list equal to the [network] table (mode and rules in
// order); without a table nothing is read or sent. Reports on out, with a
// warning before it replaces a list that was in use.
void applyNetwork(const Context& ctx, const session::Deps& deps, std::ostream& out, std::string_view projectID,
                  std::string_view projectName, const std::optional<projectfile::NetworkConfig>& network,
                  const std::vector<client::EgressRule>& rules);

}  // namespace vorn::cmd
