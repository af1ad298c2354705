#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/records.h"

// What an alert rule means: the request made from the flags of "alerts set",
// and the threshold and duration as the tables show them.
namespace vorn::cmd {

// The flags of "alerts set" that count only when given on the command line.
struct AlertFlags {
  std::string metric;
  std::optional<double> threshold;
  std::optional<int64_t> forSeconds;
  std::optional<bool> off;
};

// The request without channels; throws the first flag that does not fit.
client::DeploymentAlertRequest buildAlertRequest(const AlertFlags& flags);

// "80 %", "400 MB" or "-", after the rule's metric.
std::string alertThreshold(const client::DeploymentAlert& alert);

// "5 min", "90 s" or "-" for none.
std::string forDuration(int32_t seconds);

}  // namespace vorn::cmd
