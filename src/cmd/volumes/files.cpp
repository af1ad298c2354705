/*
 * Turns what a user types about files in a running app into a mount and a path below it, runs a
 * shell script there, and prints folder listings. An argument is first split into app and path.
 * The app's mounts are then read from the platform, and the path is matched against them purely as
 * text. runVolumeOp hands the resulting mount and relative path to the script, which resolves
 * symbolic links itself. The two halves rely on each other: the text match picks the volume, and
 * the script keeps links from leading off it.
 */
#include "cmd/volumes/files.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/project_command.h"
#include "cmd/shared/remote_app.h"

namespace vorn::cmd {

namespace {

std::string joinedMounts(const std::vector<std::string>& mounts) { return text::visible(text::join(mounts, ", ")); }

// The words compared are those stat prints for %F, which has a wording of its own for a file of
// zero bytes. Sockets, devices and the like become "other".
std::string listingType(std::string_view statType) {
  if (statType == "directory") return "dir";
  if (statType == "regular file" || statType == "regular empty file") return "file";
  if (statType == "symbolic link") return "link";
  return "other";
}

// Seconds are cut off, not rounded: 86399 gives "1970-01-01 23:59". A time whose year does not fit
// std::tm gives an empty cell instead of an error.
std::string utcMinute(int64_t seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (::gmtime_r(&time, &utc) == nullptr) return "";
  return fmt::format("{:%Y-%m-%d %H:%M}", utc);
}

}  // namespace

// Only the first colon splits, so "web:a:b" is app "web" with path "a:b", and "web:" is the app
// with an empty path.
std::optional<RemotePath> splitRemote(std::string_view argument) {
  auto colon = argument.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view app = argument.substr(0, colon);
  if (app.find_first_of("/\\.") != std::string_view::npos) return std::nullopt;
  return RemotePath{std::string(app), std::string(argument.substr(colon + 1))};
}

std::string cleanPath(std::string_view path) {
  std::string cleaned = std::filesystem::path(path).lexically_normal().string();
  // lexically_normal keeps a trailing slash: "/data//a/../b/" becomes "/data/b/" and only here
  // "/data/b". The size test spares the root "/".
  if (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned.empty() ? "." : cleaned;
}

std::vector<std::string> mountsOf(const Context& ctx, const session::Deps& deps, const std::string& project,
                                  const std::string& app) {
  client::Project found = projectOfApp(ctx, deps, project, app);
  client::Deployment deployment =
      withStep(fmt::format("deployment {}", text::visible(app)), [&] { return deps.client->getDeployment(ctx, found.id, app); });
  auto volumes = withStep("list volumes", [&] { return deps.client->listVolumes(ctx, found.id); });
  std::vector<std::string> mounts;
  for (const client::Volume& volume : volumes) {
    // The listing covers the whole project, so volumes of other deployments and unattached ones
    // are passed over here.
    if (!volume.attachedDeploymentID || *volume.attachedDeploymentID != deployment.id) continue;
    if (!volume.mountPath || volume.mountPath->empty()) continue;
    if (volume.mountPath->front() != '/') {
      throw Error(fmt::format("volume {} is mounted at {}, which is not an absolute path", text::visible(volume.name),
                              text::quoted(*volume.mountPath)));
    }
    mounts.push_back(cleanPath(*volume.mountPath));
  }
  if (mounts.empty()) throw Error(fmt::format("{} has no volume mounted", text::visible(app)));
  // Sorting gives error messages a steady order; pickMount does not depend on it.
  std::sort(mounts.begin(), mounts.end());
  return mounts;
}

MountedPath pickMount(const std::vector<std::string>& mounts, const std::string& path) {
  // The length 3 is spelled out because the literal starts with a NUL, at which a plain C string
  // would end and leave nothing to search for.
  if (path.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
    throw Error("the path contains characters that are not allowed");
  }
  std::string cleaned;
  std::string shown = path;
  if (path.empty() || path.front() != '/') {
    // An empty list is refused here as well, which is what makes mounts.front() below valid.
    if (mounts.size() != 1) {
      throw Error(fmt::format("the app has several volumes ({}): give an absolute path", joinedMounts(mounts)));
    }
    // Joining before cleaning lets ".." climb: "../x" below "/data" becomes "/x", which then fails
    // the mount check unless another rule admits it, such as a mount at "/".
    cleaned = cleanPath(mounts.front() + "/" + path);
    shown = cleaned;
  } else {
    cleaned = cleanPath(path);
  }

  const std::string* best = nullptr;
  for (const std::string& mount : mounts) {
    std::string_view bare = mount;
    // The mount "/" shrinks to an empty string, so the prefix tried below is "/" and not "//",
    // which no cleaned path would start with.
    if (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
    // The slash after the mount keeps "/database" from passing for a path on "/data".
    bool fits = cleaned == mount || cleaned.starts_with(std::string(bare) + "/");
    // With mounts "/data" and "/data/db", the path "/data/db/x" fits both and must go to the
    // longer one, whose volume covers that folder.
    if (fits && (best == nullptr || mount.size() > best->size())) best = &mount;
  }
  if (best == nullptr) {
    throw Error(
        fmt::format("{} is not on a volume of this app (mounted: {})", text::visible(shown), joinedMounts(mounts)));
  }
  std::string relative = cleaned.substr(std::min(best->size(), cleaned.size()));
  // Below "/data" the rest of "/data/a" is "/a" and loses its slash; below "/" the rest of "/a" is
  // already "a".
  if (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  return {*best, relative};
}

VolumeTarget resolveTarget(const Context& ctx, const session::Deps& deps, const std::string& project, const std::string& app,
                           const std::string& path) {
  MountedPath picked = pickMount(mountsOf(ctx, deps, project, app), path);
  return {app, picked.mount, picked.relative};
}

UploadTarget splitUploadTarget(const std::vector<std::string>& mounts, const std::string& remotePath,
                               const std::string& localName) {
  // Nothing remote is looked up here. If "/data/logs" is a folder, it is still split into "/data"
  // and "logs", and the write script then ends with status 8; "/data/logs/" uploads into it.
  bool namesFile = !remotePath.empty() && remotePath.back() != '/' &&
                   std::find(mounts.begin(), mounts.end(), cleanPath(remotePath)) == mounts.end();
  if (!namesFile) return {remotePath, localName};
  auto slash = remotePath.rfind('/');
  if (slash == std::string::npos) return {"", remotePath};
  // For "/x" the parent is the root itself; substr(0, 0) would give an empty folder, which
  // pickMount takes as the only mount.
  return {slash == 0 ? "/" : remotePath.substr(0, slash), remotePath.substr(slash + 1)};
}

void runVolumeOp(const Context& ctx, const session::Deps& deps, const std::string& project, VolumeOp op, int input,
                 const VolumeTarget& target, const std::vector<std::string>& extraWords, std::ostream& out,
                 const exec::InputEnding& ending) {
  // The second "sh" fills $0, so the mount arrives as $1, the relative path as $2 and the extra
  // words from $3 on, as the scripts expect.
  std::vector<std::string> words = {"sh", "-c", volumeScript(op), "sh", target.mount, target.relative};
  words.insert(words.end(), extraWords.begin(), extraWords.end());
  int status = runInApp(ctx, deps, project, target.app, input, ending, words, out);
  if (status != 0) throw Error(volumeExitMessage(status));
}

void printListing(std::ostream& out, std::string_view listing) {
  TableWriter table(out);
  table.row({"TYPE", "SIZE", "MODIFIED", "NAME"});
  // Each entry ends in a line feed and a NUL, which no name can hold: a name
  // with a line feed stays one row.
  for (const std::string& line : text::split(listing, std::string_view("\n\0", 2))) {
    std::vector<std::string> fields;
    std::string_view rest = line;
    // Only the first three bars separate fields, so "regular file|12|0|a|b" keeps "a|b" as the
    // name.
    for (int i = 0; i < 3; ++i) {
      auto bar = rest.find('|');
      if (bar == std::string_view::npos) break;
      fields.emplace_back(rest.substr(0, bar));
      rest.remove_prefix(bar + 1);
    }
    // An empty piece has no bars and is dropped here too.
    if (fields.size() < 3) continue;
    auto size = text::parseInteger<int64_t>(fields[1]);
    auto modified = text::parseInteger<int64_t>(fields[2]);
    if (!size || !modified) continue;
    std::string type = listingType(fields[0]);
    table.row({type, type == "dir" ? "-" : std::to_string(*size), utcMinute(*modified), std::string(rest)});
  }
  table.flush();
}

}  // namespace vorn::cmd
