/*
 * Runs the system's openssl once to make a key and a self-signed certificate, valid for two days,
 * in the object's own temporary folder.
 */
#include "support/test_certificate.h"

#include <stdexcept>

#include "base/context.h"
#include "base/process.h"
#include "support/eventually.h"
#include "support/system_programs.h"

namespace vorn::testing {

// dir_ is declared before cert_ and key_, so the folder exists when their paths are built from it.
TestCertificate::TestCertificate() : cert_(dir_.file("cert.pem")), key_(dir_.file("key.pem")) {
  auto openssl = systemProgram("openssl");
  if (!openssl) throw std::runtime_error("test certificate: openssl is not installed");
  process::Spec spec;
  spec.program = *openssl;
  // -nodes leaves the key unencrypted, so nothing asks for a passphrase. Clients match an address
  // against the IP entry in subjectAltName.
  spec.args = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
               "-keyout", key_, "-out", cert_};
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  auto result = process::run(Context().withTimeout(waitLimit), spec);
  if (!result.success()) throw std::runtime_error("test certificate: openssl failed: " + result.err);
}

}  // namespace vorn::testing
