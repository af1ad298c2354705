#include "tui/keys/editor.h"

#include <re2/re2.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tui/keys/token_lines.h"
#include "tui/state/chars.h"

namespace vorn::tui {

namespace {

const RE2& placeholderPattern() {
  static const RE2 pattern(R"(\b[A-Z][A-Z_]{2,}(=[A-Z_]+)?\b)");
  return pattern;
}

int length(const std::vector<std::string>& chars) { return static_cast<int>(chars.size()); }

// The placeholders of the line, left to right, as character ranges.
std::vector<std::pair<int, int>> placeholders(const std::string& line) {
  std::vector<std::pair<int, int>> found;
  re2::StringPiece match;
  size_t start = 0;
  while (start < line.size() &&
         placeholderPattern().Match(line, start, line.size(), RE2::UNANCHORED, &match, 1)) {
    size_t from = static_cast<size_t>(match.data() - line.data());
    size_t to = from + match.size();
    // The pattern is ASCII, so the text before a match ends on a character boundary.
    int fromChar = length(characters(std::string_view(line).substr(0, from)));
    found.emplace_back(fromChar, fromChar + static_cast<int>(match.size()));
    start = to;
  }
  return found;
}

void clearSel(Palette& p) {
  p.selFrom = 0;
  p.selTo = 0;
}

std::string trimmed(const std::string& line) {
  std::vector<std::string> chars = characters(line);
  size_t from = 0;
  size_t to = chars.size();
  while (from < to && isSpace(chars[from])) ++from;
  while (to > from && isSpace(chars[to - 1])) --to;
  return joinCharacters(chars, from, to);
}

void showEntry(Palette& p, const std::string& entry) {
  p.line = entry;
  moveTo(p, length(characters(entry)));
}

void historyBack(Model& m) {
  Palette& p = m.pal;
  if (m.history.empty()) return;
  if (p.hist < 0) {
    p.draft = p.line;
    p.hist = static_cast<int>(m.history.size());
  }
  p.hist = std::max(p.hist - 1, 0);
  showEntry(p, m.history[static_cast<size_t>(p.hist)]);
}

void historyForward(Model& m) {
  Palette& p = m.pal;
  if (p.hist < 0) return;
  ++p.hist;
  if (p.hist < static_cast<int>(m.history.size())) {
    showEntry(p, m.history[static_cast<size_t>(p.hist)]);
    return;
  }
  p.hist = -1;
  showEntry(p, p.draft);
}

}  // namespace

Palette editLine(std::string line) {
  Palette p{.open = true, .editing = true, .line = std::move(line), .hist = -1};
  p.pos = length(characters(p.line));
  selectPlaceholder(p, 0);
  return p;
}

bool hasSel(const Palette& p) { return p.selFrom < p.selTo; }

void insert(Palette& p, std::string_view text) {
  std::vector<std::string> chars = characters(p.line);
  int from = p.pos;
  int to = p.pos;
  if (hasSel(p)) {
    from = p.selFrom;
    to = p.selTo;
  }
  from = std::clamp(from, 0, length(chars));
  to = std::clamp(to, from, length(chars));
  p.line = joinCharacters(chars, 0, from) + std::string(text) + joinCharacters(chars, to, chars.size());
  p.pos = from + length(characters(text));
  clearSel(p);
}

void moveTo(Palette& p, int pos) {
  p.pos = std::clamp(pos, 0, length(characters(p.line)));
  clearSel(p);
}

void deleteBack(Palette& p) {
  if (hasSel(p)) {
    insert(p, "");
    return;
  }
  std::vector<std::string> chars = characters(p.line);
  if (p.pos <= 0 || p.pos > length(chars)) return;
  p.line = joinCharacters(chars, 0, p.pos - 1) + joinCharacters(chars, p.pos, chars.size());
  --p.pos;
}

void deleteForward(Palette& p) {
  if (hasSel(p)) {
    insert(p, "");
    return;
  }
  std::vector<std::string> chars = characters(p.line);
  if (p.pos < 0 || p.pos >= length(chars)) return;
  p.line = joinCharacters(chars, 0, p.pos) + joinCharacters(chars, p.pos + 1, chars.size());
}

void deleteWord(Palette& p) {
  std::vector<std::string> chars = characters(p.line);
  int end = std::clamp(p.pos, 0, length(chars));
  int start = end;
  while (start > 0 && isSpace(chars[start - 1])) --start;
  while (start > 0 && !isSpace(chars[start - 1])) --start;
  p.line = joinCharacters(chars, 0, start) + joinCharacters(chars, end, chars.size());
  p.pos = start;
  clearSel(p);
}

bool selectPlaceholder(Palette& p, int from) {
  std::vector<std::pair<int, int>> found = placeholders(p.line);
  if (found.empty()) {
    clearSel(p);
    return false;
  }
  from = std::clamp(from, 0, length(characters(p.line)));
  auto chosen = std::find_if(found.begin(), found.end(), [from](const auto& range) { return range.first >= from; });
  if (chosen == found.end()) chosen = found.begin();
  p.selFrom = chosen->first;
  p.selTo = chosen->second;
  p.pos = p.selTo;
  return true;
}

EditResult editKey(Model& m, const Key& k) {
  Palette& p = m.pal;
  if (k.paste) {
    insert(p, k.text);
    return EditResult::editing;
  }
  const std::string name = k.name();
  if (name == "enter") return EditResult::submitted;
  if (name == "esc") {
    p.editing = false;
  } else if (name == "tab") {
    selectPlaceholder(p, p.pos);
  } else if (name == "left" || name == "ctrl+b") {
    moveTo(p, p.pos - 1);
  } else if (name == "right" || name == "ctrl+f") {
    moveTo(p, p.pos + 1);
  } else if (name == "home" || name == "ctrl+a") {
    moveTo(p, 0);
  } else if (name == "end" || name == "ctrl+e") {
    moveTo(p, length(characters(p.line)));
  } else if (name == "backspace") {
    deleteBack(p);
  } else if (name == "delete" || name == "ctrl+d") {
    deleteForward(p);
  } else if (name == "ctrl+w") {
    deleteWord(p);
  } else if (name == "ctrl+u") {
    p.line.clear();
    p.pos = 0;
    clearSel(p);
  } else if (name == "up") {
    historyBack(m);
  } else if (name == "down") {
    historyForward(m);
  } else if (!k.text.empty()) {
    insert(p, k.text);
  }
  return EditResult::editing;
}

void remember(Model& m, const std::string& line) {
  std::string entry = trimmed(line);
  if (entry.empty() || holdsToken(entry)) return;
  if (!m.history.empty() && m.history.back() == entry) return;
  std::vector<std::string> kept;
  size_t skip = m.history.size() + 1 > kHistoryKept ? m.history.size() + 1 - kHistoryKept : 0;
  kept.reserve(m.history.size() + 1 - skip);
  kept.insert(kept.end(), m.history.begin() + static_cast<std::ptrdiff_t>(skip), m.history.end());
  kept.push_back(std::move(entry));
  m.history = std::move(kept);
  if (m.opt.saveHistory) m.opt.saveHistory(m.history);
}

}  // namespace vorn::tui
