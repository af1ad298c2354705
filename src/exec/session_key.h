#pragma once

#include <string>

#include "exec/ssh_keys.h"

namespace vorn::exec {

// The Ed25519 key pair of one connection. The private key lives only in
// memory; wipe() (and the destructor) overwrites its bytes with zeros and
// frees it.
class SessionKey {
 public:
  // A fresh key from the system's secure random source. Throws
  // "generate session key: <cause>".
  static SessionKey generate();

  // The public key in authorized-keys form: "ssh-ed25519 <base64>", without
  // comment or line break. Throws "encode session key: <cause>".
  std::string publicKey() const;

  // Null once wiped.
  ssh_key_struct* privateKey() const { return key_.get(); }
  void wipe() { key_.reset(); }

 private:
  explicit SessionKey(KeyPtr key) : key_(std::move(key)) {}
  KeyPtr key_;
};

}  // namespace vorn::exec
