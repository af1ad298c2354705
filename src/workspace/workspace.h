#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vorn::workspace {

// One named context: every field is left out of the file when empty.
struct Workspace {
  std::string server;    // API base URL; empty: the built-in one
  std::string project;   // default project name
  std::string org;       // identity-provider id of the selected organisation
  std::string orgName;   // its name, for display

  bool operator==(const Workspace&) const = default;
};

struct Resolved {
  std::string name;
  Workspace workspace;
};

// The workspaces file, workspaces.json in the configuration folder.
struct File {
  std::string current;
  std::map<std::string, Workspace> workspaces;

  // Reads the file; a missing file is one with an empty "default" workspace,
  // and "default" is always present afterwards. Throws "read <path>: …",
  // "parse <path>: …" or, for a file past kMaxJsonFileBytes, no regular
  // file or a link that leads to no file (one into a folder that does not
  // exist), files::UnfitFileError.
  static File load();
  // Writes the whole file atomically (mode 0600, folder 0700); one that
  // would grow past kMaxJsonFileBytes is refused. Only under the file's
  // lock, as change() takes it.
  void save() const;
  // Loads the file, applies the change and saves the result under the file's
  // lock, so that commands run at once never lose each other's change. A
  // change that throws saves nothing. Throws the errors of load and save,
  // "create config directory: …" and the lock's.
  static void change(const std::function<void(File&)>& apply);
  // Loads the file and hands it to `use` under the file's lock, saving
  // nothing: for a change elsewhere that must find a workspace still there
  // when it lands, such as a login's save beside a deletion of its
  // workspace. Throws the errors of load, "create config directory: …" and
  // the lock's.
  static void whileLocked(const std::function<void(const File&)>& use);

  std::vector<std::string> names() const;
  // The workspace of the given name, else the current one, else "default".
  Resolved active(std::string_view name) const;
};

// The workspace of the sign-in that existed before workspaces; it is always
// there and cannot be deleted.
inline constexpr const char* kDefaultName = "default";

// "workspace %q does not exist (vornctl workspace list)"
Error missingWorkspace(std::string_view name);

// The most a JSON file of the configuration folder (the workspaces file, a
// stored sign-in) may hold: far more than vornctl ever writes there, and
// little enough that a file gone wrong (a huge one, a link to a device) is
// refused at once instead of read until memory runs out.
inline constexpr size_t kMaxJsonFileBytes = 4 * 1024 * 1024;

// The per-user configuration folder (~/.config/vornctl); replaceable for tests.
// Throws "resolve home directory: …" when the home folder is unknown.
extern std::function<std::string()> configDir;

// Whether the name is 1 to 32 lower-case letters, digits and hyphens,
// starting and ending with a letter or digit.
bool isValidName(std::string_view name);

// Throws "workspace %q is invalid: …" unless isValidName.
void validName(std::string_view name);

// The stored sign-in of a workspace: token.json for "" and "default",
// tokens/<name>.json otherwise. Refuses names that validName refuses, so a
// hand-edited file cannot point outside tokens/.
std::string tokenFile(std::string_view name);

}  // namespace vorn::workspace
