/*
 * Builds a two-level certificate chain with three openssl runs: a self-signed CA, a server key
 * with its signing request, and the server certificate. The last run reads files the first two
 * wrote, so their order matters.
 */
#include "support/test_tls.h"

#include <stdexcept>

#include "base/context.h"
#include "base/process.h"
#include "support/eventually.h"

namespace vorn::testing {

namespace {

// A failed run throws with openssl's captured error output, which ends the constructor before a
// later step can use its files.
void openssl(const std::vector<std::string>& args) {
  process::Spec spec{.program = "/usr/bin/openssl", .args = args};
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  auto result = process::run(Context().withTimeout(waitLimit), spec);
  if (!result.success()) throw std::runtime_error("openssl failed: " + result.err);
}

}  // namespace

TestTls::TestTls(const std::string& hostName) {
  auto f = [this](const char* name) { return dir_.file(name); };
  openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
           f("ca.key"), "-out", f("ca.pem"), "-days", "2", "-subj", "/CN=vornctl test CA"});
  openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", f("server.key"),
           "-out", f("server.csr"), "-subj", "/CN=" + hostName});
  // The extensions are given at signing through this file. For localhost its first line is
  // subjectAltName=DNS:localhost.
  dir_.write("server.ext", "subjectAltName=DNS:" + hostName + "\nbasicConstraints=CA:FALSE\n");
  openssl({"x509", "-req", "-in", f("server.csr"), "-CA", f("ca.pem"), "-CAkey", f("ca.key"), "-CAcreateserial",
           "-out", f("server.pem"), "-days", "2", "-extfile", f("server.ext")});
}

}  // namespace vorn::testing
