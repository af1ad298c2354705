/*
 * Converts keys between authorized-keys text and libssh's key objects, and compares a certificate
 * with a key by wire encoding. Parsing splits a line into words, lets libssh import the Base64
 * data and returns an owning pointer; authorizedKey goes the other way. The certificate check
 * builds on that text form: it decodes the Base64 back to bytes and steps over length-prefixed
 * fields.
 */
#include "exec/ssh_keys.h"
#include "exec/ssh_library.h"


#include <fmt/format.h>
#include <openssl/evp.h>

#include <optional>
#include <sstream>
#include <vector>

#include "base/error.h"
#include "base/text.h"

namespace vorn::exec {

namespace {

constexpr std::string_view certificateSuffix = "-cert-v01@openssh.com";

std::string typeName(ssh_key key) {
  const char* name = libssh().ssh_key_type_to_char(libssh().ssh_key_type(key));
  return name != nullptr ? name : "unknown";
}

// The SSH wire encoding of a public key or certificate.
std::string wireEncoding(ssh_key key) {
  std::string line = authorizedKey(key);
  std::string base64 = line.substr(line.find(' ') + 1);
  std::string decoded(base64.size() / 4 * 3, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                               reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
  if (length < 0) throw Error("cannot decode the key");
  // EVP_DecodeBlock counts padding as zero bytes, so its length is a multiple of three; one byte
  // is cut for each trailing '='. "QUI=" decodes to 3 bytes, less 1 leaves 2.
  decoded.resize(static_cast<std::size_t>(length) - (base64.size() - base64.find_last_not_of('=') - 1));
  return decoded;
}

// Skips one length-prefixed string of the wire encoding; nothing when the
// data ends first.
std::optional<std::string_view> skipString(std::string_view data) {
  if (data.size() < 4) return std::nullopt;
  std::size_t length = 0;
  // The length prefix has its highest byte first: 00 00 00 0b gives 11, so skipping the type
  // "ssh-ed25519" moves the view on by 15 bytes.
  for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(data[i]);
  if (data.size() - 4 < length) return std::nullopt;
  return data.substr(4 + length);
}

}  // namespace

void KeyDeleter::operator()(ssh_key_struct* key) const { libssh().ssh_key_free(key); }

KeyPtr parseAuthorizedKey(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream words{std::string(line)};
  for (std::string field; words >> field;) fields.push_back(field);
  if (fields.size() < 2) throw Error("expected \"<type> <base64>\"");
  enum ssh_keytypes_e type = libssh().ssh_key_type_from_name(fields[0].c_str());
  if (type == SSH_KEYTYPE_UNKNOWN) throw Error(fmt::format("unknown key type {}", text::quoted(fields[0])));
  ssh_key key = nullptr;
  int rc = fields[0].ends_with(certificateSuffix)
               ? libssh().ssh_pki_import_cert_base64(fields[1].c_str(), type, &key)
               : libssh().ssh_pki_import_pubkey_base64(fields[1].c_str(), type, &key);
  if (rc != SSH_OK) throw Error(fmt::format("invalid {} key data", fields[0]));
  KeyPtr parsed(key);
  // The first word must agree with the type libssh found for the key. The key already belongs to
  // parsed, so the throw frees it.
  if (typeName(key) != fields[0]) {
    throw Error(fmt::format("the key data holds a {} key, not {}", typeName(key), fields[0]));
  }
  return parsed;
}

std::string authorizedKey(ssh_key_struct* key) {
  char* base64 = nullptr;
  if (libssh().ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK) throw Error("cannot export the public key");
  std::string line = typeName(key) + " " + base64;
  libssh().ssh_string_free_char(base64);
  return line;
}

bool isCertificate(ssh_key_struct* key) { return std::string_view(typeName(key)).ends_with(certificateSuffix); }

bool certifies(ssh_key_struct* certificate, ssh_key_struct* key) {
  // A certificate holds its type, a nonce, then the certified key's fields
  // as the plain key encodes them after its type.
  std::string certificateWire = wireEncoding(certificate);
  std::string keyWire = wireEncoding(key);
  auto afterType = skipString(certificateWire);
  auto certifiedFields = afterType ? skipString(*afterType) : std::nullopt;
  auto keyFields = skipString(keyWire);
  // A prefix match, since a certificate goes on after the key's fields with its serial number and
  // more. The views point into the two wire strings, which must live until here.
  return certifiedFields && keyFields && std::string_view(*certifiedFields).starts_with(*keyFields);
}

std::string hostKeyAlgorithms(ssh_key_struct* key) {
  // An RSA key's type name does not say which hash signs, so the SHA-2 algorithms are spelled out;
  // other types go by their type name.
  switch (libssh().ssh_key_type(key)) {
    case SSH_KEYTYPE_RSA:
      return "rsa-sha2-512,rsa-sha2-256";
    case SSH_KEYTYPE_RSA_CERT01:
      return "rsa-sha2-512-cert-v01@openssh.com,rsa-sha2-256-cert-v01@openssh.com";
    default:
      return typeName(key);
  }
}

}  // namespace vorn::exec
