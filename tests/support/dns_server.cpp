/*
 * Runs a DNS server as a Python child process and learns its port from the first line the child
 * prints. The constructor wires the child's standard output to a pipe, spawns it with the zone and
 * silent names as arguments, and returns once the port is read; the destructor ends the child.
 * pid_ is -1 whenever there is no child to end.
 */
#include "support/dns_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <stdexcept>

#include "support/server_process.h"

extern char** environ;

namespace vorn::testing {

namespace {

// Debian's python3 with its python3-dnslib, not whichever python3 the
// search path finds first.
constexpr const char* kPython = "/usr/bin/python3";

// Run with -c, the script sees the zone as sys.argv[1] and the silent names from sys.argv[2] on.
// Port 0 lets the system pick; the port actually bound is printed and flushed, since output to a
// pipe is otherwise buffered.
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
  // The pointers are taken once args is complete, because growing the vector would move its
  // strings.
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
  int output = pipeFds[0];
  try {
    port_ = std::stoi(readUntilReady(output, "\n", "the DNS server"));
  } catch (...) {
    ::close(output);
    // A constructor that throws gets no destructor call, so the child is ended here.
    stop();
    throw;
  }
  ::close(output);
}

DnsServer::~DnsServer() { stop(); }

void DnsServer::stop() {
  if (pid_ <= 0) return;
  endServer(pid_);
  pid_ = -1;
}

}  // namespace vorn::testing
