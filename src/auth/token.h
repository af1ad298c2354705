#pragma once

#include <chrono>
#include <string>
#include <tuple>

#include "base/context.h"
#include "base/files.h"
#include "base/json_fields.h"

namespace vorn::auth {

// The sign-in in use; its JSON form is the stored sign-in (token file).
struct Token {
  std::string accessToken;
  std::string refreshToken;  // empty for personal access tokens
  std::chrono::system_clock::time_point expiry;
  std::string tokenType;  // stored only; requests always send "Bearer"

  // Expired from 30 seconds before the expiry on; a zero expiry is expired.
  bool isExpired() const;

  bool operator==(const Token&) const = default;

  static constexpr auto fields() {
    return std::tuple{json::field("access_token", &Token::accessToken),
                      json::field("refresh_token", &Token::refreshToken), json::field("expiry", &Token::expiry),
                      json::field("token_type", &Token::tokenType)};
  }
};

// A bearer token given by flag or environment: valid for 365 days, never
// renewed.
Token bearerToken(std::string accessToken);

// The stored sign-in of activeWorkspace(). Throws "not authenticated — run
// 'vornctl login' first" when there is none, "parse token file: …" for a
// damaged file, "token file is empty — run 'vornctl login' again" for one
// without access token and files::UnfitFileError for one past
// workspace::kMaxJsonFileBytes or no regular file. An expired token is
// returned as it is.
Token load();

// Writes the token as the stored sign-in of activeWorkspace(), atomically,
// with mode 0600 in a folder made with mode 0700. Throws "create token
// directory: …", the writing error or a refusal of a token past
// workspace::kMaxJsonFileBytes.
void save(const Token& token);

// The lock of activeWorkspace()'s stored sign-in, taken after making its
// folder: a renewal holds it across reading the file, refreshing and saving,
// so that of several processes only one spends the refresh token and the
// others read what it saved. Waits as long as a renewal may take, or until
// ctx ends. Throws "create token directory: …" or the lock's error.
files::Lock lockStored(const Context& ctx);

}  // namespace vorn::auth
