#pragma once

#include <string>

#include "support/temp_dir.h"
#include "support/ws_bridge.h"

namespace vorn::testing {

// A test certificate authority and a server certificate it signed for one
// host name only, made with the openssl tool.
class TestTls {
 public:
  explicit TestTls(const std::string& hostName = "localhost");
  // The CA certificate, for SSL_CERT_FILE.
  std::string caFile() const { return dir_.file("ca.pem"); }
  TlsIdentity server() const { return {dir_.file("server.pem"), dir_.file("server.key")}; }

 private:
  TempDir dir_;
};

}  // namespace vorn::testing
