#pragma once

#include <memory>
#include <string>
#include <string_view>

struct ssh_key_struct;

namespace vorn::exec {

struct KeyDeleter {
  void operator()(ssh_key_struct* key) const;
};
// A libssh key; freeing it overwrites its private bytes with zeros.
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyDeleter>;

// Parses one authorized-keys line ("<type> <base64> [comment]"). Throws a
// plain description of what is wrong.
KeyPtr parseAuthorizedKey(std::string_view line);

// The key's type name and the Base64 text of its SSH wire encoding, joined
// by one blank: the authorized-keys form without comment.
std::string authorizedKey(ssh_key_struct* key);

bool isCertificate(ssh_key_struct* key);

// Whether an OpenSSH certificate was issued for the key: the certified
// public key in its wire encoding must be the key's own.
bool certifies(ssh_key_struct* certificate, ssh_key_struct* key);

// The host-key algorithms to offer for a host key: its own type, for RSA the
// SHA-2 signatures (SHA-1 "ssh-rsa" is never offered).
std::string hostKeyAlgorithms(ssh_key_struct* key);

}  // namespace vorn::exec
