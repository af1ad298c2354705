#include "auth/token.h"

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "auth/active_workspace.h"
#include "base/error.h"
#include "base/files.h"
#include "base/json_mapping.h"
#include "http/http.h"
#include "workspace/workspace.h"

namespace vorn::auth {

namespace {

constexpr std::chrono::seconds kExpiryMargin{30};
// The holder waits for the sign-in server, as long as a request may take.
constexpr std::chrono::seconds kRenewalWait{60};

std::string tokenDir(const std::string& path) { return path.substr(0, path.rfind('/')); }

Error notSignedIn() { return Error("not authenticated — run 'vornctl login' first"); }

// The file's text; nothing when there is no file, the one case in which the
// user has to sign in. Any other failure says what failed and to move the
// file aside: a login would fail on the same file.
std::optional<std::string> storedText(const std::string& path) {
  std::optional<std::string> content;
  try {
    content = files::readIfExists(path, workspace::kMaxJsonFileBytes);
  } catch (const files::UnfitFileError&) {
    throw;
  } catch (const Error& e) {
    throw wrapCurrentAs(e.message() + " — move it aside and try again");
  }
  if (!content && files::hasEntry(path)) throw files::UnfitFileError(path, "a symbolic link that leads to no file");
  return content;
}

std::string storedForm(const Token& token) { return json::toJson(token).dump(2) + "\n"; }

Token decodeStored(const std::string& path, const std::string& content) {
  Token token;
  try {
    token = json::decode<Token>(content);
  } catch (...) {
    throw wrapCurrentAs(fmt::format("parse {}: {} — move it aside and run 'vornctl login'", path,
                                    errorText(std::current_exception())));
  }
  if (token.accessToken.empty()) throw Error("token file is empty — run 'vornctl login' again");
  // As an earlier build could store it: every request would fail on it.
  if (!http::fitsHeaderValue(token.accessToken)) {
    throw Error(fmt::format("the stored sign-in {} has an access token that cannot be used: it holds a line break or "
                            "another control character — run 'vornctl login' again",
                            path));
  }
  return token;
}

void makeTokenDir(const std::string& path) {
  withStep("create token directory", [&] { files::makeDirs(tokenDir(path), 0700); });
}

files::Lock lockInMadeFolder(const std::string& path, const Context& ctx,
                             Context::Clock::time_point since = Context::Clock::now()) {
  makeTokenDir(path);
  return files::Lock(path, kRenewalWait, ctx, "renewing this sign-in", since);
}

// Thrown out of a change under the workspaces file's lock when another
// process holds the sign-in the change needs, so that the file's lock goes.
struct SignInBusy {};

HeldSignIn heldAtOnce(std::string_view workspace) {
  std::optional<HeldSignIn> held = HeldSignIn::ifFree(workspace);
  if (!held) throw SignInBusy{};
  return std::move(*held);
}

// Runs `change`, which takes the workspaces file's lock and in it the
// sign-in of the workspace `name` through heldAtOnce, until it finds the
// sign-in free; in between it waits for the sign-in holding no lock.
void besideRenewals(const Context& ctx, std::string_view name, const std::function<void()>& change) {
  const auto since = Context::Clock::now();
  for (;;) {
    try {
      change();
      return;
    } catch (const SignInBusy&) {
    }
    // Let go at once: it is taken again after the workspaces file's lock.
    lockInMadeFolder(workspace::tokenFile(name), ctx, since);
  }
}

}  // namespace

bool Token::isExpired() const {
  if (expiry == std::chrono::system_clock::time_point{}) return true;
  return std::chrono::system_clock::now() > expiry - kExpiryMargin;
}

size_t storedSize(const Token& token) { return storedForm(token).size(); }

Token bearerToken(std::string accessToken) {
  return {std::move(accessToken), "", std::chrono::system_clock::now() + std::chrono::hours(24 * 365), "Bearer"};
}

Token load() {
  const std::string path = workspace::tokenFile(activeWorkspace());
  std::optional<std::string> content = storedText(path);
  if (!content) throw notSignedIn();
  return decodeStored(path, *content);
}

PendingSave::PendingSave(std::string path, files::PendingWrite write)
    : path_(std::move(path)), write_(std::move(write)) {}

void PendingSave::commit(const Token& token) {
  std::string content = storedForm(token);
  files::checkFits(path_, content, workspace::kMaxJsonFileBytes);
  write_.commit(content);
}

HeldSignIn::HeldSignIn(const Context& ctx, std::string_view workspace)
    : path_(workspace::tokenFile(workspace)), lock_(lockInMadeFolder(path_, ctx)) {}

HeldSignIn::HeldSignIn(std::string path, files::Lock lock) : path_(std::move(path)), lock_(std::move(lock)) {}

std::optional<HeldSignIn> HeldSignIn::ifFree(std::string_view workspace) {
  std::string path = workspace::tokenFile(workspace);
  makeTokenDir(path);
  std::optional<files::Lock> lock = files::Lock::ifFree(path);
  if (!lock) return std::nullopt;
  return HeldSignIn(std::move(path), std::move(*lock));
}

std::optional<Token> HeldSignIn::current() const {
  std::optional<std::string> content = storedText(path_);
  if (!content) throw notSignedIn();
  try {
    return decodeStored(path_, *content);
  } catch (const Error&) {
    return std::nullopt;
  }
}

PendingSave HeldSignIn::beginSave() const {
  auto noRoom = [this](const Error& e) {
    return wrapCurrentAs(fmt::format("no room for a renewed sign-in ({}) — the sign-in is kept as it was and not "
                                     "renewed; a renewal needs {} KiB free in {}: free some room there and try again",
                                     e.message(), kMaxSignInBytes / 1024, tokenDir(path_)));
  };
  std::optional<files::PendingWrite> write;
  try {
    write.emplace(path_, 0600, files::Symlinks::follow);
  } catch (const files::NoRoomError& e) {
    throw noRoom(e);
  }
  try {
    write->reserve(kMaxSignInBytes);
  } catch (const Error& e) {
    throw noRoom(e);
  }
  return PendingSave(path_, std::move(*write));
}

void HeldSignIn::save(const Token& token) const {
  PendingSave(path_, files::PendingWrite(path_, 0600, files::Symlinks::follow)).commit(token);
}

void HeldSignIn::remove() const { files::removeWritten(path_); }

void save(const Context& ctx, const Token& token) {
  const std::string& name = activeWorkspace();
  bool found = true;
  withStep("save token", [&] {
    // The default workspace cannot be deleted.
    if (name.empty() || name == workspace::kDefaultName) {
      HeldSignIn(ctx, name).save(token);
      return;
    }
    besideRenewals(ctx, name, [&] {
      workspace::File::whileLocked([&](const workspace::File& file) {
        found = file.workspaces.count(name) > 0;
        if (found) heldAtOnce(name).save(token);
      });
    });
  });
  if (!found) throw workspace::missingWorkspace(name);
}

void changeRemovingSignIn(const Context& ctx, std::string_view name,
                          const std::function<void(workspace::File&)>& change) {
  besideRenewals(ctx, name, [&] {
    workspace::File::change([&](workspace::File& file) {
      change(file);
      // A hand-edited file may hold a name the check refuses; no sign-in can
      // have been stored for it. Without a file no renewal writes one
      // (HeldSignIn::current), and a login writes one only under the
      // workspaces file's lock, so there is nothing to hold off.
      if (!workspace::isValidName(name) || !files::hasEntry(workspace::tokenFile(name))) return;
      heldAtOnce(name).remove();
    });
  });
}

}  // namespace vorn::auth
