#pragma once

// The platform and the app for the remote-command tests: the fake API with
// project "shop" and its app "web", whose exec sessions lead to a real sshd
// behind the WebSocket bridge (started only when a test asks for it).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/guest.h"
#include "support/pty_process.h"
#include "support/signed_in.h"

namespace vorn::cmd {

inline constexpr const char* kSessionsPath = "/api/v1/projects/p1/deployments/web/exec-sessions";

class RemoteApp : public testing::SignedInCommandTest {
 protected:
  RemoteApp() { serveProjects().optional(); }

  // Issues sessions of a guest for the app, started on the first call.
  testing::Guest& serveSessions(testing::WsBridgeOptions bridge = {}) {
    if (!guest_) {
      guest_ = std::make_shared<testing::Guest>(std::move(bridge));
      // The fake's handler keeps the guest for as long as the fake runs.
      fake_.on("POST", kSessionsPath).respond([guest = guest_](const testing::RecordedRequest& r) {
        return guest->sessionReply(r);
      });
    }
    return *guest_;
  }

  // vornctl with the words and --project shop (before a "--").
  testing::CliResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(std::find(args.begin(), args.end(), "--"), {"--project", "shop"});
    return cli_.run(args, input);
  }

  // The arguments of /usr/bin/env that give a program the environment of
  // vornctl's runs and nothing else.
  std::vector<std::string> cleanEnvironment() const {
    return {"-i", "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin", "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t"};
  }

  // vornctl with the words and --project shop in a terminal of its own, as a
  // person runs it: the interrupt key sends it the interrupt signal.
  testing::PtyProcess startInTerminal(std::vector<std::string> words) const {
    words.insert(std::find(words.begin(), words.end(), "--"), {"--project", "shop"});
    std::vector<std::string> args = cleanEnvironment();
    args.push_back(VORNCTL_BINARY);
    args.insert(args.end(), words.begin(), words.end());
    return testing::PtyProcess("/usr/bin/env", args, 80, 24);
  }

  std::shared_ptr<testing::Guest> guest_;
};

}  // namespace vorn::cmd
