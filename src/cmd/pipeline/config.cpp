#include "cmd/pipeline/config.h"

#include <cerrno>
#include <fstream>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/files.h"
#include "base/local_time.h"
#include "base/text.h"
#include "cmd/pipeline/preview_rewrite.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/deployment_names.h"
#include "cmd/shared/egress_rules.h"
#include "cmd/shared/name_checks.h"
#include "projectfile/parse.h"

namespace vorn::cmd {

namespace {

projectfile::VornConfig readWithWarnings(std::ostream& warnings) {
  projectfile::VornConfig config = readProjectFile();
  for (const std::string& warning : config.warnings) warnings << fmt::format("Warning: vorn.toml: {}\n", text::visible(warning));
  return config;
}

void labelCustomDomains(projectfile::VornConfig& config, std::ostream& warnings) {
  const auto& domains = config.app.customDomains;
  if (domains.empty()) return;
  config.labels["vorn-custom-domains"] = text::join(domains, ",");
  for (const std::string& domain : domains) {
    if (!isApex(domain)) continue;
    warnings << fmt::format("Warning: {0} is a bare domain; it cannot be a CNAME to {1}. Use a subdomain such as "
                            "www.{0}.\n",
                            text::visible(domain), build::IngressHost);
  }
}

void rewriteForPreview(projectfile::VornConfig& config, std::string_view preview, std::string_view ttl,
                       std::ostream& warnings) {
  const std::vector<EntryDeployment> fileDeployments = entryDeployments(config);
  std::vector<std::string> notes = applyPreview(config, preview);
  checkPreviewDeploymentNames(fileDeployments, config, preview);
  if (!ttl.empty()) {
    auto expiry = previewExpiry(ttl, std::chrono::system_clock::now());
    config.labels[std::string(kExpiresAtLabel)] = std::to_string(std::chrono::system_clock::to_time_t(expiry));
    warnings << fmt::format("Preview: stops automatically at {}\n", formatLocal(expiry, "%Y-%m-%d %H:%M"));
  }
  for (const std::string& note : notes) warnings << fmt::format("Preview: {}\n", text::visible(note));
}

}  // namespace

projectfile::VornConfig readProjectFile() {
  std::ifstream file("vorn.toml");
  if (!file) {
    throw Error(fmt::format("vorn.toml not found in current directory: open vorn.toml: {}", files::systemError(errno)));
  }
  return projectfile::parse(file);
}

DeployFile loadDeployConfig(std::ostream& warnings, std::string_view image, std::string_view preview,
                              std::string_view ttl, bool stage) {
  if (image.find_first_of(" \t\r\n") != std::string_view::npos) {
    throw Error(fmt::format("--image {} must not contain whitespace", text::quoted(image)));
  }
  DeployFile result{.config = readWithWarnings(warnings)};
  projectfile::VornConfig& config = result.config;
  withStep("vorn.toml", [&] { validateAppName(config.app.name); });
  checkDeploymentNames(config);
  if (stage && !preview.empty()) {
    throw Error("--stage and --preview do not go together: a preview is a separate app already");
  }
  if (!ttl.empty() && preview.empty()) throw Error("--ttl applies to a preview only (--preview NAME)");
  if (!preview.empty()) rewriteForPreview(config, preview, ttl, warnings);
  withStep("vorn.toml [env]", [&] { validateEnv(config.env); });
  withStep("vorn.toml [labels]", [&] { validateLabels(config.labels); });
  result.rules = networkRules(config.network);
  if (!preview.empty() && config.network) {
    warnings << "Preview: [network] is left out; the project's list stays as it is\n";
    config.network.reset();
  }
  labelCustomDomains(config, warnings);
  return result;
}

}  // namespace vorn::cmd
