/*
 * Turns an issued session into the settings for one SSH handshake, checking that key and
 * certificate belong together before joining them.
 */
#include "exec/client_config.h"
#include "exec/ssh_library.h"


#include "base/error.h"

namespace vorn::exec {

ClientConfig clientConfig(const IssuedSession& session, SessionKey& key) {
  ssh_key privateKey = key.privateKey();
  if (privateKey == nullptr || libssh().ssh_key_is_private(privateKey) != 1) {
    throw Error("session key: the key holds no private part");
  }
  KeyPtr certificate = withStep("parse session certificate", [&] { return parseAuthorizedKey(session.certificate); });
  if (!isCertificate(certificate.get())) throw Error("session certificate is not an SSH certificate");
  // libssh would attach a certificate of any key; the guest would then
  // refuse the signature. Tell the real reason instead.
  if (!certifies(certificate.get(), privateKey)) throw Error("session certificate: it was issued for another key");
  // This changes the caller's key: the certificate stays attached to it and is not part of the
  // returned config. If the host key below fails to parse, the attachment has already happened.
  if (libssh().ssh_pki_copy_cert_to_privkey(certificate.get(), privateKey) != SSH_OK) {
    throw Error("session certificate: libssh cannot attach it to the session key");
  }
  KeyPtr hostKey = withStep("parse guest host key", [&] { return parseAuthorizedKey(session.hostKey); });
  // Must be read before the move in the return statement, which leaves hostKey empty.
  std::string algorithms = hostKeyAlgorithms(hostKey.get());
  return ClientConfig{.user = session.user, .hostKey = std::move(hostKey), .hostKeyAlgorithms = std::move(algorithms)};
}

}  // namespace vorn::exec
