#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vorn::managed {

// The 57 characters a password is made of: a to z without l, A to Z
// without I and O, 2 to 9.
inline constexpr std::string_view kPasswordAlphabet = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr size_t kPasswordLength = 32;

// Fills the buffer with random bytes; throws an Error when it cannot.
using RandomSource = std::function<void(unsigned char* buffer, size_t size)>;

// A new database password: 32 characters drawn independently and uniformly
// from the alphabet with the system's secure random source. Throws
// "generate password: …" when the source fails.
std::string generatePassword();

// The same from the given source.
std::string generatePassword(const RandomSource& source);

}  // namespace vorn::managed
