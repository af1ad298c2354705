#include "tui/state/files.h"

#include "base/error.h"
#include "base/text.h"
#include "tui/state/chars.h"

namespace vorn::tui {

namespace {

// The path with its "." and ".." steps and doubled slashes resolved; a
// relative path that resolves to nothing is empty, not ".".
std::string cleanPath(const std::string& path) {
  const bool rooted = path.starts_with("/");
  std::vector<std::string> kept;
  for (const std::string& part : text::split(path, "/")) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      kept.push_back(part);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!rooted) {
      kept.push_back(part);
    }
  }
  return (rooted ? "/" : "") + text::join(kept, "/");
}

// Where the NAME column, the last of the header, begins; npos without one.
size_t nameColumn(const std::string& header) {
  size_t end = header.find_last_not_of(' ');
  if (end == std::string::npos) return std::string::npos;
  size_t start = header.find_last_of(' ', end);
  return start == std::string::npos ? std::string::npos : start + 1;
}

// The row keyed by its NAME cell when the cells before it are the four of
// a listing entry (type, size, date, time), else without keys.
ViewRow listingRow(ViewRow row, size_t column) {
  std::string name;
  std::string type;
  if (column != std::string::npos && row.text.size() > column && row.text[column - 1] == ' ') {
    std::vector<std::string> cells = splitWords(row.text.substr(0, column));
    if (cells.size() == 4) {
      name = row.text.substr(column);
      type = cells[0];
    }
  }
  row.key = std::move(name);
  row.key2 = std::move(type);
  return row;
}

}  // namespace

ViewState fileRows(ViewState state) {
  const size_t column = nameColumn(state.header);
  for (ViewRow& row : state.rows) row = listingRow(std::move(row), column);
  return state;
}

std::string parentDir(const std::string& dir) {
  std::string clean = cleanPath(dir);
  size_t slash = clean.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : clean.substr(0, slash);
}

std::string filesDir(const Model& m) { return m.files.app == m.app.appName ? m.files.dir : ""; }

std::string remoteDir(const Model& m) { return m.app.appName + ":" + filesDir(m); }

std::string remoteDest(const Model& m) {
  std::string dir = filesDir(m);
  if (dir.empty()) return m.app.appName + ":";
  if (dir.ends_with("/")) dir.pop_back();
  return m.app.appName + ":" + dir + "/";
}

std::string remoteFile(const Model& m, const std::string& name) {
  checkFileName(name);
  return m.app.appName + ":" + joinPath(filesDir(m), name);
}

void checkFileName(const std::string& name) {
  std::vector<std::string> chars = characters(name);
  bool blankEnd = !chars.empty() && (isSpace(chars.front()) || isSpace(chars.back()));
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || blankEnd) {
    throw Error("file name " + text::quoted(name) +
                " cannot be acted on from the view: use vornctl volumes with the full path");
  }
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return cleanPath(name);
  if (name.empty()) return cleanPath(dir);
  return cleanPath(dir + "/" + name);
}

}  // namespace vorn::tui
