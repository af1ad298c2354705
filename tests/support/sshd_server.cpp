#include "support/sshd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/server_process.h"

extern char** environ;

namespace vorn::testing {

namespace {

std::string currentUser() {
  passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr) throw std::runtime_error("no user name for this process");
  return entry->pw_name;
}

// Ends the tmux server that a session started under the folder and left
// running, as a test that failed half-way does.
void endTmuxServer(const std::string& tmuxDir) {
  std::string socket = tmuxDir + "/tmux-" + std::to_string(::geteuid()) + "/default";
  if (::access(socket.c_str(), F_OK) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"/usr/bin/tmux", "-S", socket, "kill-server"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) ::waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

SshdServer::SshdServer(SshdOptions options)
    : options_(std::move(options)),
      hostKey_(std::make_unique<SshKeyPair>(options_.hostKeyType)),
      user_(currentUser()) {
  // sshd insists on its privilege separation folder, which a fresh machine
  // may lack.
  ::mkdir("/run/sshd", 0755);
  // Another process may take the port between the check and sshd's bind.
  for (int attempt = 0;; ++attempt) {
    try {
      start();
      return;
    } catch (const std::exception&) {
      stop();
      if (attempt == 2) throw;
    }
  }
}

SshdServer::~SshdServer() { stop(); }

std::string SshdServer::log() const {
  std::lock_guard lock(logMutex_);
  return log_;
}

void SshdServer::start() {
  port_ = freeLoopbackPort();
  std::string sessionHome = dir_.file("home");
  ::mkdir(sessionHome.c_str(), 0700);
  ::mkdir(tmuxDir().c_str(), 0700);
  std::string config = "ListenAddress 127.0.0.1\nPort " + std::to_string(port_) + "\n" +
                       "HostKey " + hostKey_->privateKeyFile() + "\n" +
                       "TrustedUserCAKeys " + ca_.privateKeyFile() + ".pub\n" +
                       "AuthorizedKeysFile none\n"
                       "AuthenticationMethods publickey\n"
                       "PubkeyAuthentication yes\n"
                       "PasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\n"
                       "UsePAM no\n"
                       "StrictModes no\n"
                       "PidFile none\n"
                       "UseDNS no\n"
                       "PrintMotd no\n"
                       "PrintLastLog no\n"
                       "LogLevel INFO\n"
                       // Sessions get an empty home: the user's shell would
                       // otherwise run the machine user's start-up files,
                       // which can take seconds and make the tests depend
                       // on them. tmux in a session starts its server in
                       // a folder of this sshd, never the machine user's.
                       // sshd takes only the first SetEnv line.
                       "SetEnv HOME=" + sessionHome + " TMUX_TMPDIR=" + tmuxDir() + "\n";
  for (const std::string& line : options_.config) config += line + "\n";
  std::string configFile = dir_.write("sshd_config", config, 0600);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::vector<std::string> args = {"/usr/sbin/sshd", "-D", "-e", "-f", configFile};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  logFd_ = pipeFds[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start /usr/sbin/sshd");
  }

  log_ = readUntilReady(logFd_, "Server listening on", "sshd");
  // Session processes share the pipe and may outlive sshd itself, so the
  // reader stops when told, not at end of file.
  stopping_ = false;
  logReader_ = std::thread([this] {
    char buffer[4096];
    while (!stopping_) {
      pollfd p{logFd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::read(logFd_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(logMutex_);
      log_.append(buffer, static_cast<std::size_t>(n));
    }
  });
}

void SshdServer::stop() {
  if (pid_ > 0) {
    endServer(pid_);
    pid_ = -1;
  }
  endTmuxServer(tmuxDir());
  stopping_ = true;
  if (logReader_.joinable()) logReader_.join();
  if (logFd_ >= 0) ::close(logFd_);
  logFd_ = -1;
}

}  // namespace vorn::testing
