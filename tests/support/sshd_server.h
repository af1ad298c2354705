#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ssh_ca.h"
#include "support/temp_dir.h"

namespace vorn::testing {

struct SshdOptions {
  std::string hostKeyType = "ed25519";
  // More sshd_config lines.
  std::vector<std::string> config;
};

// A real OpenSSH server on 127.0.0.1 with a port the OS picked, its own host
// key, and sign-in only with user certificates of its own CA, for the user
// running the test. Started with a bounded wait for readiness, killed when
// the object ends.
class SshdServer {
 public:
  explicit SshdServer(SshdOptions options = {});
  ~SshdServer();
  SshdServer(const SshdServer&) = delete;
  SshdServer& operator=(const SshdServer&) = delete;

  int port() const { return port_; }
  // The host key's authorized-keys line.
  const std::string& hostKey() const { return hostKey_->publicKey(); }
  const std::string& user() const { return user_; }
  const SshCertificateAuthority& ca() const { return ca_; }
  // TMUX_TMPDIR of the sessions: tmux started in one keeps its server's
  // socket below it. A server left running ends with the sshd.
  std::string tmuxDir() const { return dir_.file("tmux"); }
  // What sshd logged so far, for failure messages.
  std::string log() const;

 private:
  void start();
  void stop();

  SshdOptions options_;
  TempDir dir_;
  std::unique_ptr<SshKeyPair> hostKey_;
  SshCertificateAuthority ca_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
  int logFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread logReader_;
  mutable std::mutex logMutex_;
  std::string log_;
};

// A port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();

}  // namespace vorn::testing
