#pragma once

#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace vorn::testing {

// A fresh SSH key pair made with ssh-keygen; the private key file lives in
// the object's folder.
class SshKeyPair {
 public:
  explicit SshKeyPair(const std::string& type = "ed25519");
  const std::string& privateKeyFile() const { return privateKeyFile_; }
  // The authorized-keys line, without comment.
  const std::string& publicKey() const { return publicKey_; }

 private:
  TempDir dir_;
  std::string privateKeyFile_;
  std::string publicKey_;
};

// A certificate authority for OpenSSH user certificates, as the platform
// issues them for session keys.
class SshCertificateAuthority {
 public:
  SshCertificateAuthority();
  // Adopts the key of another CA (the console probe signs with the test's).
  explicit SshCertificateAuthority(std::string privateKeyFile);

  const std::string& privateKeyFile() const { return privateKeyFile_; }

  // A certificate (one authorized-keys line) for the public key, valid now
  // for the principal.
  std::string sign(const std::string& publicKey, const std::string& principal) const;

 private:
  std::shared_ptr<SshKeyPair> own_;
  std::string privateKeyFile_;
};

}  // namespace vorn::testing
