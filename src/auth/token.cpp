#include "auth/token.h"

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

}  // namespace

bool Token::isExpired() const {
  if (expiry == std::chrono::system_clock::time_point{}) return true;
  return std::chrono::system_clock::now() > expiry - kExpiryMargin;
}

Token bearerToken(std::string accessToken) {
  return {std::move(accessToken), "", std::chrono::system_clock::now() + std::chrono::hours(24 * 365), "Bearer"};
}

Token load() {
  std::string path = workspace::tokenFile(activeWorkspace());
  std::optional<std::string> content;
  try {
    content = files::readIfExists(path, workspace::kMaxJsonFileBytes);
  } catch (const files::UnfitFileError&) {
    // Not left for a sign-in to hide: the user must move it aside.
    throw;
  } catch (const Error&) {
    // Unreadable counts as absent: either way the user has to sign in.
  }
  if (!content) throw Error("not authenticated — run 'vornctl login' first");
  Token token = withStep("parse token file", [&] { return json::decode<Token>(*content); });
  if (token.accessToken.empty()) throw Error("token file is empty — run 'vornctl login' again");
  return token;
}

void save(const Token& token) {
  std::string path = workspace::tokenFile(activeWorkspace());
  withStep("create token directory", [&] { files::makeDirs(tokenDir(path), 0700); });
  std::string content = json::toJson(token).dump(2) + "\n";
  files::checkFits(path, content, workspace::kMaxJsonFileBytes);
  files::writeAtomic(path, content, 0600, files::Symlinks::follow);
}

files::Lock lockStored(const Context& ctx) {
  std::string path = workspace::tokenFile(activeWorkspace());
  withStep("create token directory", [&] { files::makeDirs(tokenDir(path), 0700); });
  return files::Lock(path, kRenewalWait, ctx);
}

}  // namespace vorn::auth
