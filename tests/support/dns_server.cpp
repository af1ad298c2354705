#include "support/dns_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vorn::testing {

namespace {

// Debian's python3 with its python3-dnslib, not whichever python3 the
// search path finds first.
constexpr const char* kPython = "/usr/bin/python3";

constexpr const char* kServer = R"(
import sys
from dnslib import RR, QTYPE, RCODE, DNSLabel
from dnslib.dns import DNSError
from dnslib.server import BaseResolver, DNSLogger, DNSServer

class Zone(BaseResolver):
    def __init__(self, zone, silent):
        self.records = RR.fromZone(zone)
        self.silent = [DNSLabel(name) for name in silent]

    def resolve(self, request, handler):
        name, kind = request.q.qname, request.q.qtype
        if any(name == silent for silent in self.silent):
            raise DNSError("left unanswered")
        reply = request.reply()
        named = [rr for rr in self.records if rr.rname == name]
        if not named:
            reply.header.rcode = RCODE.NXDOMAIN
        for rr in named:
            if rr.rtype == kind or kind == QTYPE.ANY:
                reply.add_answer(rr)
        return reply

server = DNSServer(Zone(sys.argv[1], sys.argv[2:]), address="127.0.0.1", port=0,
                   logger=DNSLogger(logf=lambda *args: None))
print(server.server.server_address[1], flush=True)
server.start()
)";

constexpr auto kReadyLimit = std::chrono::seconds(30);

}  // namespace

DnsServer::DnsServer(const std::string& zone, const std::vector<std::string>& silent) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<std::string> args = {kPython, "-c", kServer, zone};
  args.insert(args.end(), silent.begin(), silent.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start the DNS server with /usr/bin/python3 (python3-dnslib)");
  }

  // Ready once it printed its port.
  std::string seen;
  auto until = std::chrono::steady_clock::now() + kReadyLimit;
  while (seen.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{pipeFds[0], POLLIN, 0};
    char buffer[256];
    ssize_t n = 0;
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
        (n = ::read(pipeFds[0], buffer, sizeof buffer)) <= 0) {
      ::close(pipeFds[0]);
      stop();
      throw std::runtime_error("the DNS server did not start: " + seen);
    }
    seen.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  port_ = std::stoi(seen);
}

DnsServer::~DnsServer() { stop(); }

void DnsServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

}  // namespace vorn::testing
