#include "exec/session_key.h"
#include "exec/ssh_library.h"


#include "base/error.h"

namespace vorn::exec {

SessionKey SessionKey::generate() {
  // libssh draws the key from OpenSSL's generator, which the kernel's random
  // source seeds.
  ssh_key key = nullptr;
  if (libssh().ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
    throw Error("generate session key: the Ed25519 key generator failed");
  }
  return SessionKey(KeyPtr(key));
}

std::string SessionKey::publicKey() const {
  return withStep("encode session key", [&] {
    if (!key_) throw Error("the session key was wiped");
    return authorizedKey(key_.get());
  });
}

}  // namespace vorn::exec
