#include "cmd/tui/history.h"

#include <ostream>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "tui/keys/editor.h"
#include "tui/keys/token_lines.h"
#include "workspace/workspace.h"

namespace vorn::cmd {

namespace {

// A line feed inside an entry is written as a line feed and a tab: an entry
// never begins with white space (the editor trims it), so a line that does
// goes on the entry before it.
constexpr std::string_view kInnerLineFeed = "\n\t";

// The most of the file one entry takes; a longer one (a pasted file, say)
// is kept by the view but not written, so that the file never grows past
// what loading reads back.
constexpr size_t kLongestLine = 16 * 1024;
constexpr size_t kMaxFileBytes = tui::kHistoryKept * kLongestLine;

std::optional<std::string> readHistoryFile(const std::string& path) {
  return files::readIfExists(path, kMaxFileBytes);
}

std::vector<std::string> historyEntries(const std::string& content) {
  std::vector<std::string> entries;
  for (std::string& line : text::split(content, "\n")) {
    if (line.starts_with('\t') && !entries.empty()) {
      entries.back() += "\n" + line.substr(1);
    } else if (!line.empty()) {
      entries.push_back(std::move(line));
    }
  }
  return entries;
}

std::string historyText(const std::vector<std::string>& entries) {
  std::string content;
  for (const std::string& entry : entries) {
    if (tui::holdsToken(entry)) continue;
    std::string line = text::join(text::split(entry, "\n"), kInnerLineFeed) + "\n";
    if (line.size() <= kLongestLine) content += line;
  }
  return content;
}

}  // namespace

std::string historyFile() { return workspace::configDir() + "/tui-history"; }

std::vector<std::string> loadHistory(std::ostream& warnings) {
  std::optional<std::string> content;
  try {
    content = readHistoryFile(historyFile());
  } catch (const files::UnfitFileError& e) {
    warnings << "Warning: " << e.message() << "\n";
    return {};
  } catch (const std::exception&) {
    return {};
  }
  if (!content) return {};
  return historyEntries(*content);
}

void saveHistory(const Context& ctx, const std::vector<std::string>& entries) {
  if (entries.empty() || tui::holdsToken(entries.back())) return;
  const std::string& added = entries.back();
  try {
    files::makeDirs(workspace::configDir(), 0700);
    std::string path = historyFile();
    // Another view may have added lines since this one read the file: the
    // line just run goes onto the file as it is now, not the list over it.
    files::Lock lock(path, files::Lock::kChangeWait, ctx);
    std::vector<std::string> stored = historyEntries(readHistoryFile(path).value_or(""));
    if (!stored.empty() && stored.back() == added) return;
    stored.push_back(added);
    if (stored.size() > tui::kHistoryKept) {
      stored.erase(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(tui::kHistoryKept));
    }
    files::writeAtomic(path, historyText(stored), 0600, files::Symlinks::follow);
  } catch (const std::exception&) {
    rethrowIfStopped(ctx);
    // The history is a convenience; the view goes on without it.
  }
}

}  // namespace vorn::cmd
