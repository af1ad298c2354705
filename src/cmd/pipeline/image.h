#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/context.h"
#include "session/deps.h"

// The image a deploy runs: the --image value as it is, or one built from the
// current folder with the local container engine and pushed to the
// platform's registry as <registry host>/<org>/<project>:<tag>.
namespace vorn::cmd {

// The image reference to deploy. Without an image flag it builds, logs in
// with registry credentials from the platform, pushes and logs out again; a
// failed logout is a warning on err.
std::string deployImage(const Context& ctx, const session::Deps& deps, std::ostream& out, std::ostream& err,
                        std::string_view imageFlag, std::string_view orgName, std::string_view projectName);

// The registry's host: VORN_API_URL, else the built-in API base URL (never
// a workspace's server), without its "https://" or "http://".
std::string registryHost();

// "docker", else "podman"; throws when neither is on the search path.
std::string detectContainerEngine();

// Builds the image, runs the login step, pushes it and runs the logout
// step, which follows every push that started, failed or not; one engine
// process at a time. Throws "docker build: …", the login step's error or
// "docker push: …".
void buildLoginPush(const Context& ctx, std::ostream& out, const std::string& engine, const std::string& image,
                    const std::function<void()>& login, const std::function<void()>& logout);

}  // namespace vorn::cmd
