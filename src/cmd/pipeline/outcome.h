#pragma once

#include <iosfwd>
#include <string_view>

// What deploy (and sandbox creation) tell the user about a new deployment.
namespace vorn::cmd {

// Rethrows the failure of a create-deployment request being handled: a
// domain-verification refusal unchanged, a refusal about the VM cap or the
// balance with the command that helps, anything else as
// "create deployment: <cause>". Call it from a catch block.
[[noreturn]] void deploymentError(std::string_view projectName);

// The lines after a staged deploy: where to try the new version and the
// commands that promote or discard it.
void printStaged(std::ostream& out, std::string_view app, std::string_view projectName, std::string_view nextURL);

}  // namespace vorn::cmd
