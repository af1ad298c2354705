/*
 * Checks a project file and reports the result. The path is made absolute and opened, the content
 * is parsed and its deployment names checked, warnings are printed, and the network rules come
 * last. A failure at any of these steps leaves as an exception, so the success line is reached
 * only after all of them.
 */
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/files.h"
#include "cmd/shared/deployment_names.h"
#include "cmd/shared/egress_rules.h"
#include "cmd/shared/families.h"
#include "projectfile/parse.h"

namespace vorn::cmd {

namespace {

void runValidate(cli::Command& cmd, const cli::Args& args) {
  const std::string name = args.empty() ? "vorn.toml" : args.front();

  std::error_code failure;
  // The error_code overload reports a failure without throwing, so the error can get its own
  // "resolve path" text.
  std::filesystem::path path = std::filesystem::absolute(name, failure);
  if (failure) throw Error(fmt::format("resolve path: {}", failure.message()));

  std::ifstream file(path);
  if (!file) {
    throw Error(fmt::format("open file: open {}: {}", text::visible(path.string()), files::systemError(errno)));
  }

  // Must be called inside a catch block, as it reads the exception being handled. It names the
  // file as the user typed it, not the absolute path.
  auto failedAs = [&name] {
    return wrapCurrentAs(
        fmt::format("validation failed for {}:\n{}", text::visible(name), errorText(std::current_exception())));
  };
  projectfile::VornConfig config;
  try {
    config = projectfile::parse(file);
    checkDeploymentNames(config);
  } catch (...) {
    throw failedAs();
  }
  // Warnings go to the error output and don't fail the command. Printing them before the network
  // check means they appear even when that check fails.
  for (const std::string& warning : config.warnings) cmd.err() << fmt::format("Warning: {}: {}\n", text::visible(name), text::visible(warning));
  try {
    // Run for the exceptions it throws on bad rules; nothing is kept from it.
    networkRules(config.network);
  } catch (...) {
    throw failedAs();
  }
  cmd.out() << fmt::format("\u2705 {} is valid.\n", text::visible(name));
}

}  // namespace

std::unique_ptr<cli::Command> validateCmd() {
  return cli::Command::make({
      .use = "validate [file]",
      .shortHelp = "Validate the syntax of a vorn.toml file",
      .longHelp = "Validates the syntax and rules of a vorn.toml deployment configuration file. Defaults to vorn.toml "
                  "in the current directory if no file is provided.",
      .args = cli::maximumArgs(1),
      .run = runValidate,
  });
}

}  // namespace vorn::cmd
