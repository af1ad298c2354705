// The gateway side of bench/volume_copy.sh: a local sshd behind the test
// WebSocket bridge, and a fake platform whose app "web" of project "shop"
// has one volume mounted at the folder given. Prints the environment for
// vornctl and for a direct ssh to the same sshd as shell assignments, then
// serves until its standard input ends.
//
//   build/bench/volume_copy_env FOLDER

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "support/fake_platform.h"
#include "support/guest.h"
#include "support/ssh_ca.h"

using namespace vorn;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: volume_copy_env FOLDER\n";
    return 2;
  }
  std::string folder = argv[1];
  testing::Guest guest;
  testing::FakePlatform fake;
  fake.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
  fake.on("GET", "/api/v1/projects/p1/deployments/web").reply(200, R"({"id": "d1", "app_name": "web"})").optional();
  fake.on("GET", "/api/v1/projects/p1/volumes")
      .reply(200, fmt::format(R"([{{"id": "v1", "name": "data", "attached_deployment_id": "d1", "mount_path": "{}"}}])",
                              folder))
      .optional();
  fake.on("POST", "/api/v1/projects/p1/deployments/web/exec-sessions")
      .respond([&guest](const testing::RecordedRequest& r) { return guest.sessionReply(r); })
      .optional();

  // A key of its own with a certificate of the sshd's CA for the direct ssh.
  testing::SshKeyPair key;
  std::ofstream(key.privateKeyFile() + "-cert.pub") << guest.sshd().ca().sign(key.publicKey(), guest.sshd().user())
                                                    << "\n";

  std::cout << fmt::format("VORN_API_URL={}\nVORN_TOKEN=t\nSSH_PORT={}\nSSH_USER={}\nSSH_KEY={}\nready=1\n", fake.url(),
                           guest.sshd().port(), guest.sshd().user(), key.privateKeyFile())
            << std::flush;
  for (int c; (c = std::getchar()) != EOF;) {
  }
  return 0;
}
