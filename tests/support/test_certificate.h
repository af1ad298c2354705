#pragma once

#include <string>

#include "support/temp_dir.h"

namespace vorn::testing {

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl
// program in a temporary folder: a local test CA for TLS servers of tests
// (clients trust it through SSL_CERT_FILE).
class TestCertificate {
 public:
  TestCertificate();

  const std::string& certFile() const { return cert_; }
  const std::string& keyFile() const { return key_; }

 private:
  TempDir dir_;
  std::string cert_;
  std::string key_;
};

}  // namespace vorn::testing
