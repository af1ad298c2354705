#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorn::testing {

// A small authoritative DNS server on 127.0.0.1 (UDP, a port the OS picked)
// that answers from a zone given as zone-file lines with absolute names:
// the records of the asked name and type, no data for another type, and
// "no such name" for a name without records. It never answers the names
// listed as silent, as a name server that is down would not. Started with a
// bounded wait for readiness, killed when the object ends.
class DnsServer {
 public:
  explicit DnsServer(const std::string& zone, const std::vector<std::string>& silent = {});
  ~DnsServer();
  DnsServer(const DnsServer&) = delete;
  DnsServer& operator=(const DnsServer&) = delete;

  int port() const { return port_; }

 private:
  void stop();

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace vorn::testing
