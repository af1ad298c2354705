#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "cmd/volumes/scripts.h"
#include "exec/remote.h"
#include "session/deps.h"

// Files on the volumes of a running app, reached by the volume scripts over
// the exec gateway: where a path lies, and how one operation runs.
namespace vorn::cmd {

// An argument of the form <app>:<path>.
struct RemotePath {
  std::string app;
  std::string path;  // may be empty
};

// The argument as <app>:<path> when it has a colon after its first
// character and the text before the colon holds no "/", "\" or "."; nothing
// for a local argument (./web:x, a.b:x, :x).
std::optional<RemotePath> splitRemote(std::string_view argument);

// A slash-separated path cleaned as Go's path.Clean does: repeated slashes,
// "." and resolvable ".." elements and a trailing slash removed; "." for an
// empty result.
std::string cleanPath(std::string_view path);

// The mount paths of the app's volumes, cleaned and sorted. Throws the
// errors of session::resolveProject, "deployment <app>: ...", "list volumes: ...",
// "<app> has no volume mounted", and refuses a mount path that is not
// absolute, which the remote scripts would take relative to the app's
// working folder.
std::vector<std::string> mountsOf(const Context& ctx, const session::Deps& deps, const std::string& project,
                                  const std::string& app);

// A path on one of an app's volumes.
struct MountedPath {
  std::string mount;
  std::string relative;  // below the mount, without a leading "/"; empty for the mount itself
};

// The mount that the path lies on (the longest that fits) and the path
// below it. A relative path is taken below the only mount. Throws "the path
// contains characters that are not allowed" (NUL, line feed, carriage
// return), "the app has several volumes (<mounts>): give an absolute path"
// and "<path> is not on a volume of this app (mounted: <mounts>)".
MountedPath pickMount(const std::vector<std::string>& mounts, const std::string& path);

// A folder or file on a volume of an app.
struct VolumeTarget {
  std::string app;
  std::string mount;
  std::string relative;
};

// mountsOf, then pickMount.
VolumeTarget resolveTarget(const Context& ctx, const session::Deps& deps, const std::string& project, const std::string& app,
                           const std::string& path);

// Where an upload goes: the remote folder and the file's name in it.
struct UploadTarget {
  std::string folder;
  std::string name;
};

// A remote path that names a file (not empty, no trailing "/", not a mount
// itself) gives its parent folder and last element; otherwise the path is
// the folder and the local file keeps its name.
UploadTarget splitUploadTarget(const std::vector<std::string>& mounts, const std::string& remotePath,
                               const std::string& localName);

// Runs the operation's script in the app on the target folder or file, with
// the extra words after the mount and the relative path; `input` (or
// exec::noInput), then what `ending` makes when set, is its standard input,
// `out` gets its standard output. Throws the connection's errors unchanged
// and the message of the script's non-zero status.
void runVolumeOp(const Context& ctx, const session::Deps& deps, const std::string& project, VolumeOp op, int input,
                 const VolumeTarget& target, const std::vector<std::string>& extraWords, std::ostream& out,
                 const exec::InputEnding& ending = {});

// The list script's lines as a table: TYPE, SIZE, MODIFIED (UTC), NAME.
// Lines that do not parse are skipped.
void printListing(std::ostream& out, std::string_view listing);

}  // namespace vorn::cmd
