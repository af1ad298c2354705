/*
 * Makes passwords by rejection sampling: random bytes arrive in blocks of 64, those that would
 * favour some characters are dropped, and the rest index the alphabet. The source is a parameter,
 * with OpenSSL's generator as the default.
 */
#include "managed/password.h"

#include <array>
#include <climits>

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include "base/display.h"
#include "base/error.h"

namespace vorn::managed {

namespace {

// Bytes at or above the largest multiple of the alphabet's size are drawn
// again, so that every character is equally likely.
constexpr unsigned kAccepted = (UCHAR_MAX + 1) / kPasswordAlphabet.size() * kPasswordAlphabet.size();

void systemRandom(unsigned char* buffer, size_t size) {
  if (RAND_bytes(buffer, static_cast<int>(size)) != 1) {
    char reason[256];
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    throw Error(fmt::format("read the secure random source: {}", text::visible(reason)));
  }
}

}  // namespace

std::string generatePassword() { return generatePassword(systemRandom); }

std::string generatePassword(const RandomSource& source) {
  return withStep("generate password", [&] {
    std::string password;
    std::array<unsigned char, 64> bytes;
    while (password.size() < kPasswordLength) {
      source(bytes.data(), bytes.size());
      for (unsigned char byte : bytes) {
        // With 57 characters the limit is 256 / 57 * 57 = 228, so bytes 228 to 255 are dropped;
        // byte 60 gives index 3, the letter d. What is left of a block after the 32nd character is
        // ignored.
        if (byte >= kAccepted || password.size() == kPasswordLength) continue;
        password += kPasswordAlphabet[byte % kPasswordAlphabet.size()];
      }
    }
    return password;
  });
}

}  // namespace vorn::managed
