/*
 * Makes SSH keys and user certificates by running ssh-keygen and reading back the files it writes.
 * A failed run throws with the tool's error output. An authority signs either with a pair it made
 * itself or with a key file it is given, and sign() works the same for both.
 */
#include "support/ssh_ca.h"

#include <stdexcept>

#include "base/context.h"
#include "base/process.h"
#include "base/text.h"
#include "support/eventually.h"

namespace vorn::testing {

namespace {

void runOrThrow(const std::string& program, const std::vector<std::string>& args) {
  process::Spec spec{.program = program, .args = args};
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  auto result = process::run(Context().withTimeout(waitLimit), spec);
  if (!result.success()) throw std::runtime_error(program + " failed: " + result.err);
}

// "<type> <base64>" of an authorized-keys line, without its comment.
std::string withoutComment(const std::string& line) {
  auto fields = text::split(text::trimSpace(line), " ");
  if (fields.size() < 2) throw std::runtime_error("not a key line: " + line);
  return fields[0] + " " + fields[1];
}

}  // namespace

// dir_ is declared before privateKeyFile_, so the folder exists when the path is formed.
SshKeyPair::SshKeyPair(const std::string& type) : privateKeyFile_(dir_.file("key")) {
  // The empty passphrase after -N keeps ssh-keygen from prompting for one.
  std::vector<std::string> args = {"-q", "-t", type, "-N", "", "-C", "", "-f", privateKeyFile_};
  if (type == "rsa") args.insert(args.end(), {"-b", "3072"});
  runOrThrow("/usr/bin/ssh-keygen", args);
  publicKey_ = withoutComment(dir_.read("key.pub"));
}

// Copies of the authority share the pair, so the key's folder lasts until the last copy goes.
SshCertificateAuthority::SshCertificateAuthority()
    : own_(std::make_shared<SshKeyPair>()), privateKeyFile_(own_->privateKeyFile()) {}

SshCertificateAuthority::SshCertificateAuthority(std::string privateKeyFile)
    : privateKeyFile_(std::move(privateKeyFile)) {}

std::string SshCertificateAuthority::sign(const std::string& publicKey, const std::string& principal) const {
  TempDir dir;
  dir.write("session.pub", publicKey + "\n");
  // ssh-keygen puts the certificate beside its input, turning session.pub into session-cert.pub.
  // Validity starts five minutes back, which tolerates a slightly slow clock at the verifier.
  runOrThrow("/usr/bin/ssh-keygen", {"-q", "-s", privateKeyFile_, "-I", "vornctl-test", "-n", principal, "-V",
                                     "-5m:+1h", dir.file("session.pub")});
  return text::trimSpace(dir.read("session-cert.pub"));
}

}  // namespace vorn::testing
