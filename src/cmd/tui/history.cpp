#include "cmd/tui/history.h"

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "tui/token_lines.h"
#include "workspace/workspace.h"

namespace vorn::cmd {

std::string historyFile() { return workspace::configDir() + "/tui-history"; }

std::vector<std::string> loadHistory() {
  std::optional<std::string> content;
  try {
    content = files::readIfExists(historyFile());
  } catch (const std::exception&) {
    return {};
  }
  std::vector<std::string> entries;
  if (!content) return entries;
  for (std::string& line : text::split(*content, "\n")) {
    if (!line.empty()) entries.push_back(std::move(line));
  }
  return entries;
}

void saveHistory(const std::vector<std::string>& entries) {
  std::string content;
  for (const std::string& entry : entries) {
    if (!tui::holdsToken(entry)) content += entry + "\n";
  }
  try {
    files::makeDirs(workspace::configDir(), 0700);
    files::writeAtomic(historyFile(), content, 0600, files::Symlinks::follow);
  } catch (const std::exception&) {
    // The history is a convenience; the view goes on without it.
  }
}

}  // namespace vorn::cmd
