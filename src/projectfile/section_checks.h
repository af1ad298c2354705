#pragma once

#include <optional>
#include <string>
#include <vector>

#include "projectfile/toml_decoder.h"
#include "projectfile/vorn_config.h"

// The checks of the list sections of vorn.toml. Each throws an Error with the
// text of the first rule broken.
namespace vorn::projectfile {

void validateJobs(const std::string& appName, const std::vector<JobConfig>& jobs);
void validateNetwork(const std::optional<NetworkConfig>& network);
void validateVolumes(const std::vector<VolumeConfig>& volumes);

// One warning line per unknown key; a [deploy] key misplaced at the top or
// under [app] says where it belongs.
std::vector<std::string> unknownKeyWarnings(const std::vector<KeyPath>& unknownKeys);

}  // namespace vorn::projectfile
