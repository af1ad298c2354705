#pragma once

#include <string>

#include "tui/state/model.h"

// The folders and entries that the Files tab of the app screen shows.
namespace vorn::tui {

// The rows of a "volumes ls" listing keyed by entry name, exactly as the
// NAME column holds it, and type word. Rows that are no listing entry get
// no keys, so no action can take part of one for a name.
ViewState fileRows(ViewState state);

// The folder of the Files tab when it belongs to the open app, else empty.
std::string filesDir(const Model& m);
// "<app>:" and the folder, as "volumes ls" takes it ({dir}).
std::string remoteDir(const Model& m);
// "<app>:" and the folder ending in one "/", or "<app>:" at the top ({dest}).
std::string remoteDest(const Model& m);
// "<app>:" and the entry of the folder ({file}). Throws when the name
// cannot stand for one entry of the folder (see checkFileName).
std::string remoteFile(const Model& m, const std::string& name);
// Refuses a listed name that would address another entry than its own
// once joined to the folder: "", ".", "..", one holding "/" or one with
// blanks at either end.
void checkFileName(const std::string& name);

// The folder that holds dir: "/" for one under the root, "" for a single
// relative step.
std::string parentDir(const std::string& dir);

// Joins slash-separated paths and cleans the result: repeated slashes,
// "." and "x/.." steps go, no trailing slash stays; "" for nothing.
std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace vorn::tui
