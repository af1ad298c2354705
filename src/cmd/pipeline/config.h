#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "client/records_network.h"
#include "projectfile/vorn_config.h"

namespace vorn::cmd {

// vorn.toml as deploy sends it, with its [network] rules parsed.
struct DeployFile {
  projectfile::VornConfig config;
  std::vector<client::EgressRule> rules;
};

// vorn.toml of the current folder, parsed. Throws "vorn.toml not found in
// current directory: …" and the parser's errors.
projectfile::VornConfig readProjectFile();

// Reads and checks vorn.toml of the current folder for a deploy with these
// flags, before anything is sent: the --image text, the file, the app name,
// the names its entries and a preview deploy as, the flag combinations,
// [env], [labels] and [network]. Warnings go to the writer. Sets the
// custom-domain label.
DeployFile loadDeployConfig(std::ostream& warnings, std::string_view image, std::string_view preview,
                              std::string_view ttl, bool stage);

}  // namespace vorn::cmd
