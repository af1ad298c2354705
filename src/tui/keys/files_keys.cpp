#include "tui/keys/files_keys.h"

#include "tui/state/files.h"
#include "tui/state/loads.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// The listing of the folder left behind goes with it: until the new one
// comes no action can take one of its rows for an entry of the new folder.
Cmd changeFolder(Model& m, std::string dir) {
  m.files = FilesState{.app = m.app.appName, .dir = std::move(dir)};
  m.vw = ViewState{};
  m.loading = true;
  m.notice = "Folder " + m.app.appName + ":" + m.files.dir;
  return loadView(m);
}

Cmd enterFolder(Model& m) {
  std::optional<ViewRow> row = selectedRow(m);
  if (!row || row->key2 != "dir") return {};
  try {
    checkFileName(row->key);
  } catch (...) {
    m.err = captureError(std::current_exception());
    return {};
  }
  return changeFolder(m, joinPath(filesDir(m), row->key));
}

}  // namespace

std::optional<Cmd> filesKey(Model& m, const Key& k) {
  const std::string name = k.name();
  if (name == "enter") return enterFolder(m);
  if (name != "backspace") return std::nullopt;
  const std::string dir = filesDir(m);
  if (dir.empty() || dir == "/") return Cmd{};
  return changeFolder(m, parentDir(dir));
}

}  // namespace vorn::tui
