#include "auth/token.h"

#include <algorithm>

#include "auth/active_workspace.h"
#include "base/error.h"
#include "base/files.h"
#include "base/json_mapping.h"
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

Token decodeStored(const std::string& content) {
  Token token = withStep("parse token file", [&] { return json::decode<Token>(content); });
  if (token.accessToken.empty()) throw Error("token file is empty — run 'vornctl login' again");
  return token;
}

files::Lock lockInMadeFolder(const std::string& path, const Context& ctx) {
  withStep("create token directory", [&] { files::makeDirs(tokenDir(path), 0700); });
  return files::Lock(path, kRenewalWait, ctx, "renewing this sign-in");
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
  std::optional<std::string> content = storedText(workspace::tokenFile(activeWorkspace()));
  if (!content) throw notSignedIn();
  return decodeStored(*content);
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

std::optional<Token> HeldSignIn::current() const {
  std::optional<std::string> content = storedText(path_);
  if (!content) throw notSignedIn();
  try {
    return decodeStored(*content);
  } catch (const Error&) {
    return std::nullopt;
  }
}

PendingSave HeldSignIn::beginSave() const {
  files::PendingWrite write(path_, 0600, files::Symlinks::follow);
  write.reserve(kMaxSignInBytes);
  return PendingSave(path_, std::move(write));
}

void HeldSignIn::save(const Token& token) const {
  PendingSave(path_, files::PendingWrite(path_, 0600, files::Symlinks::follow)).commit(token);
}

void HeldSignIn::remove() const { files::removeWritten(path_); }

void save(const Context& ctx, const Token& token) {
  const std::string& name = activeWorkspace();
  auto store = [&] { HeldSignIn(ctx, name).save(token); };
  bool found = true;
  withStep("save token", [&] {
    // The default workspace cannot be deleted.
    if (name.empty() || name == workspace::kDefaultName) {
      store();
      return;
    }
    // The workspaces file's lock first, as `workspace delete` takes them.
    workspace::File::whileLocked([&](const workspace::File& file) {
      found = file.workspaces.count(name) > 0;
      if (found) store();
    });
  });
  if (!found) throw workspace::missingWorkspace(name);
}

void removeStored(const Context& ctx, std::string_view workspace) {
  // Without a file no renewal writes one (HeldSignIn::current), so there is
  // nothing to hold off.
  if (!files::hasEntry(workspace::tokenFile(workspace))) return;
  HeldSignIn(ctx, workspace).remove();
}

}  // namespace vorn::auth
