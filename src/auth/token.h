#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/context.h"
#include "base/files.h"
#include "base/json_fields.h"
#include "workspace/workspace.h"

namespace vorn::auth {

// The sign-in in use; its JSON form is the stored sign-in (token file).
struct Token {
  std::string accessToken;
  std::string refreshToken;  // empty for personal access tokens
  std::chrono::system_clock::time_point expiry;
  std::string tokenType;  // stored only; requests always send "Bearer"
  // The scope the server granted, asked for again on renewal; empty when it
  // did not say, for bearer tokens and in files written before it was kept.
  std::string scope;

  // Expired from 30 seconds before the expiry on; a zero expiry is expired.
  bool isExpired() const;

  bool operator==(const Token&) const = default;

  static constexpr auto fields() {
    return std::tuple{json::field("access_token", &Token::accessToken),
                      json::field("refresh_token", &Token::refreshToken), json::field("expiry", &Token::expiry),
                      json::field("token_type", &Token::tokenType),
                      json::field("scope", &Token::scope, json::omitEmpty)};
  }
};

// The most a sign-in from the sign-in server may take as its token file: one
// that would take more is refused, and a renewal reserves this much room
// before it spends its refresh token. Long JWT access tokens reach tens of
// KiB, and common servers and proxies take a request header of 8 KiB
// (nginx) to 60 KiB (Envoy) by default: room for an access token as long as
// those take, and a refresh token of the same kind.
inline constexpr size_t kMaxSignInBytes = 128 * 1024;

// The size of the token as its token file.
size_t storedSize(const Token& token);

// A bearer token given by flag or environment: valid for 365 days, never
// renewed.
Token bearerToken(std::string accessToken);

// The stored sign-in of activeWorkspace(). Throws "not authenticated — run
// 'vornctl login' first" when there is no file, "read <file>: … — move it
// aside and try again" for one that cannot be read, "parse <file>: … — move
// it aside and run 'vornctl login'" for a damaged file, "token file is empty
// — run 'vornctl login' again" for one without access token, "the stored
// sign-in <file> has an access token that cannot be used: it holds a line
// break or another control character — run 'vornctl login' again" and
// files::UnfitFileError for one past workspace::kMaxJsonFileBytes, no
// regular file, a link that leads to no file or one that goes round. An
// expired token is returned as it is.
Token load();

// A save of the stored sign-in begun under its lock (HeldSignIn::beginSave).
class PendingSave {
 public:
  // Writes the token as the stored sign-in. Throws "write <file>: …" or a
  // refusal of a token past workspace::kMaxJsonFileBytes.
  void commit(const Token& token);

 private:
  friend class HeldSignIn;
  PendingSave(std::string path, files::PendingWrite write);

  std::string path_;
  files::PendingWrite write_;
};

// The stored sign-in of a workspace, held against other vornctl processes
// while the object lives. A renewal holds it across reading the file,
// refreshing and saving, so that of several processes only one spends the
// refresh token and the others read what it saved; login holds it to save,
// and the workspace commands to remove one, so that no renewal writes over
// either.
class HeldSignIn {
 public:
  // Makes the folder and waits for the lock as long as a renewal may take,
  // or until ctx ends. Throws "create token directory: …" or "lock <file>:
  // another vornctl process has been renewing this sign-in for over 1m0s;
  // try again once it has finished" (or another of the lock's errors).
  HeldSignIn(const Context& ctx, std::string_view workspace);
  // The same at once, or nothing while another process holds it: for a
  // holder of the workspaces file's lock, which must not wait for a renewal.
  static std::optional<HeldSignIn> ifFree(std::string_view workspace);

  // What the file holds now, for a renewal: nothing when it is damaged or
  // empty, so that the renewal starts from the sign-in in use and mends the
  // file. Throws "not authenticated — run 'vornctl login' first" when there
  // is no file: a sign-in removed while this process used it (with its
  // workspace, or by hand) must not come back. Throws the read errors and
  // UnfitFileError as load.
  std::optional<Token> current() const;

  // Creates the temporary file for a renewed sign-in and reserves room in
  // it for kMaxSignInBytes, so that a folder that takes no file or a full
  // disk fails before a refresh token is spent on a sign-in that could not
  // be kept. Throws "no room for a renewed sign-in (write <file>: …) — the
  // sign-in is kept as it was and not renewed; a renewal needs 128 KiB free
  // in <folder>: free some room there and try again" when the file system
  // has no room for the file or the room cannot be reserved, and "write
  // <file>: …" or UnfitFileError when no file can be made for another cause.
  PendingSave beginSave() const;

  // Writes the token as the stored sign-in at once. Throws "write <file>: …",
  // UnfitFileError or the refusal of a token that is too large.
  void save(const Token& token) const;

  // Removes the stored sign-in and what a killed writer left of it; a
  // missing one is no error. Throws "remove <file>: …".
  void remove() const;

 private:
  HeldSignIn(std::string path, files::Lock lock);

  std::string path_;
  files::Lock lock_;
};

// A change of the workspaces file that holds a workspace's stored sign-in
// (save, changeRemovingSignIn) takes the file's lock first, as all of them
// do, and the sign-in's while it holds it. It waits for neither while it
// holds the other: when a renewal holds the sign-in, the file's lock goes,
// with nothing saved, until the sign-in is free, and the change runs again
// on the file as it is then. So no command waits for the workspaces file
// while another waits for a renewal. The waits for the sign-in last as long
// as one renewal may take, or until ctx ends.

// Stores a login's sign-in as that of activeWorkspace(): under the
// workspaces file's lock, once the file shows that the workspace still
// exists, and under the sign-in's own, atomically, with mode 0600 in a folder
// made with mode 0700. Throws "workspace %q does not exist (vornctl
// workspace list)", having written nothing, or "save token: …" with the
// errors of the locks and of the write.
void save(const Context& ctx, const Token& token);

// Applies `change` to the workspaces file (workspace::File::change) and,
// before the file is saved, removes the stored sign-in of `workspace` and
// what a killed writer left of it, when there is one: a kill in between
// leaves the workspace without its sign-in, never a sign-in without its
// workspace. `change` may run more than once. Throws the errors of `change`
// and of File::change, the sign-in lock's and "remove <file>: …".
void changeRemovingSignIn(const Context& ctx, std::string_view workspace,
                          const std::function<void(workspace::File&)>& change);

}  // namespace vorn::auth
