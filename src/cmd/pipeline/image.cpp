#include "cmd/pipeline/image.h"

#include <chrono>
#include <ostream>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/process.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

namespace {

// The short commit id of the current folder, else the Unix time. git's own
// complaints are not shown: outside a repository the time is the answer.
std::string imageTag(const Context& ctx) {
  if (auto git = findExecutable("git")) {
    try {
      auto result = runProcess(ctx, {.program = *git,
                                     .args = {"rev-parse", "--short", "HEAD"},
                                     .nullInput = true,
                                     .stdoutMode = process::Output::capture,
                                     .stderrMode = process::Output::discard});
      std::string commit = text::trimSpace(result.out);
      if (result.success() && !commit.empty()) return commit;
    } catch (const Error&) {
      rethrowIfStopped(ctx);
      // Not startable: the time, as for any other git failure.
    }
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Long enough for an engine that edits its credential store; bounded,
// since it runs after an interrupt too.
constexpr std::chrono::seconds kLogoutLimit{30};

void runEngine(const Context& ctx, std::string_view step, const std::string& engine, const std::string& input,
               const std::vector<std::string>& args) {
  withStep(step, [&] { runProgram(ctx, engine, input, args); });
}

// Takes the registry password out of the engine's credential store again.
// Not under the command's cancellation: an interrupted push needs it most.
void logOut(const Context& ctx, std::ostream& err, const std::string& engine, const std::string& host) {
  try {
    runEngine(ctx.withoutCancel().withTimeout(kLogoutLimit), "docker logout", engine, "", {"logout", host});
  } catch (...) {
    err << fmt::format("Warning: {} — the engine may still hold the registry password; remove it with: {} logout {}\n",
                       errorText(std::current_exception()), engine, text::visible(host));
  }
}

}  // namespace

std::string registryHost() {
  std::string url = process::environmentValue("VORN_API_URL");
  if (url.empty()) url = build::ServerURL;
  for (std::string_view scheme : {"https://", "http://"}) {
    if (url.starts_with(scheme)) url.erase(0, scheme.size());
  }
  return url;
}

std::string detectContainerEngine() {
  for (const char* engine : {"docker", "podman"}) {
    if (findExecutable(engine)) return engine;
  }
  throw Error("neither docker nor podman found in PATH");
}

void buildLoginPush(const Context& ctx, std::ostream& out, const std::string& engine, const std::string& image,
                    const std::function<void()>& login, const std::function<void()>& logout) {
  out << fmt::format("Building {}...\n", text::visible(image));
  runEngine(ctx, "docker build", engine, "", {"build", "--platform", "linux/amd64", "-t", image, "."});
  login();
  out << fmt::format("Pushing {}...\n", text::visible(image));
  try {
    runEngine(ctx, "docker push", engine, "", {"push", image});
  } catch (...) {
    logout();
    throw;
  }
  logout();
}

std::string deployImage(const Context& ctx, const session::Deps& deps, std::ostream& out, std::ostream& err,
                        std::string_view imageFlag, std::string_view orgName, std::string_view projectName) {
  if (!imageFlag.empty()) {
    out << fmt::format("Deploying image {} without building.\n", text::visible(imageFlag)) << std::flush;
    return std::string(imageFlag);
  }
  std::string engine = detectContainerEngine();
  std::string host = registryHost();
  std::string image = fmt::format("{}/{}/{}:{}", host, orgName, projectName, imageTag(ctx));
  auto login = [&] {
    auto creds = withStep("get registry credentials", [&] { return deps.client->registryCredentials(ctx); });
    out << fmt::format("Logging into registry {} with {}...\n", text::visible(host), engine);
    // The password travels on standard input only, never on a command line.
    runEngine(ctx, "docker login", engine, creds.password,
              {"login", host, "--username", creds.username, "--password-stdin"});
  };
  buildLoginPush(ctx, out, engine, image, login, [&] { logOut(ctx, err, engine, host); });
  return image;
}

}  // namespace vorn::cmd
