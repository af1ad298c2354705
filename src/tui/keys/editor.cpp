/*
 * Edits the palette's one line: its caret, its selection, its placeholders and the history behind
 * it. The key handlers bound in editorKeys call the editing functions, which split the line into
 * characters, cut and join it by index, and store text and caret back. selectPlaceholder sets the
 * selection and insert replaces it, so typing fills in a placeholder and tab goes on to the next.
 * While p.hist is below 0 the user's own line is shown; otherwise it is an index into m.history,
 * and p.draft holds that line.
 */
#include "tui/keys/editor.h"

#include <re2/re2.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tui/keys/palette.h"
#include "tui/keys/token_lines.h"
#include "tui/state/chars.h"
#include "tui/state/history_saves.h"

namespace vorn::tui {

namespace {

const RE2& placeholderPattern() {
  // Three or more capitals or underscores, starting with a capital, optionally with a value in the
  // same style: APP and KEY=VALUE match, ID is too short, and APP1 fails at the word boundary.
  static const RE2 pattern(R"(\b[A-Z][A-Z_]{2,}(=[A-Z_]+)?\b)");
  return pattern;
}

int length(const std::vector<std::string>& chars) { return static_cast<int>(chars.size()); }

// The placeholders of the line, left to right, as character ranges.
std::vector<std::pair<int, int>> placeholders(const std::string& line) {
  std::vector<std::pair<int, int>> found;
  re2::StringPiece match;
  size_t start = 0;
  // A match is at least three bytes long, so start moves forward each round and the loop ends.
  while (start < line.size() &&
         placeholderPattern().Match(line, start, line.size(), RE2::UNANCHORED, &match, 1)) {
    size_t from = static_cast<size_t>(match.data() - line.data());
    size_t to = from + match.size();
    // The pattern is ASCII, so the text before a match ends on a character boundary.
    int fromChar = length(characters(std::string_view(line).substr(0, from)));
    // The match is ASCII, so its size in bytes is also its length in characters.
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
  // The first step back saves the typed line and starts one past the newest entry. With 3 entries
  // hist goes 3, then 2, the newest; further steps stop at 0, the oldest.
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
  // Past the newest entry the saved draft comes back, and the next step back will save the line
  // anew.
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
  // Clamping to after from keeps the three parts in order, even when the stored positions lie
  // beyond the line.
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
    // Inserting nothing over a selection removes it and leaves the caret where it began.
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
  // Blanks go first, then the word: with the caret at 10 in "run  app  ", start moves to 8 and
  // then to 5, leaving "run  ". A selection is not cut as such, just dropped.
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
  // In "run APP NAME" the ranges are 4 to 7 and 8 to 12. From 7 this picks NAME; from 12 nothing
  // follows, so it wraps to APP.
  auto chosen = std::find_if(found.begin(), found.end(), [from](const auto& range) { return range.first >= from; });
  if (chosen == found.end()) chosen = found.begin();
  p.selFrom = chosen->first;
  p.selTo = chosen->second;
  // The caret at the end of the selection is what lets nextPart search from it and find the
  // following placeholder, not the same one.
  p.pos = p.selTo;
  return true;
}

namespace {

Cmd caretLeft(Model& m, const Key&) {
  moveTo(m.pal, m.pal.pos - 1);
  return {};
}

Cmd caretRight(Model& m, const Key&) {
  moveTo(m.pal, m.pal.pos + 1);
  return {};
}

Cmd caretHome(Model& m, const Key&) {
  moveTo(m.pal, 0);
  return {};
}

Cmd caretEnd(Model& m, const Key&) {
  moveTo(m.pal, length(characters(m.pal.line)));
  return {};
}

Cmd nextPart(Model& m, const Key&) {
  selectPlaceholder(m.pal, m.pal.pos);
  return {};
}

Cmd olderEntry(Model& m, const Key&) {
  historyBack(m);
  return {};
}

Cmd newerEntry(Model& m, const Key&) {
  historyForward(m);
  return {};
}

Cmd clearLine(Model& m, const Key&) {
  m.pal.line.clear();
  m.pal.pos = 0;
  clearSel(m.pal);
  return {};
}

Cmd backToList(Model& m, const Key&) {
  // Only the editing flag changes, so the line and the caret stay in the palette.
  m.pal.editing = false;
  return {};
}

Cmd eraseBack(Model& m, const Key&) {
  deleteBack(m.pal);
  return {};
}

Cmd eraseForward(Model& m, const Key&) {
  deleteForward(m.pal);
  return {};
}

Cmd eraseWord(Model& m, const Key&) {
  deleteWord(m.pal);
  return {};
}

Cmd typeIntoLine(Model& m, const Key& k) {
  if (!k.text.empty()) insert(m.pal, k.text);
  return {};
}

}  // namespace

ModeTable editorKeys() {
  return {.keys = {{{"left", "ctrl+b"}, caretLeft, {"←/→ move"}},
                   {{"right", "ctrl+f"}, caretRight},
                   {{"tab"}, nextPart, {"tab next part"}},
                   {{"up"}, olderEntry, {"↑/↓ history"}},
                   {{"down"}, newerEntry},
                   {{"ctrl+u"}, clearLine, {"ctrl+u clear"}},
                   {{"enter"}, runEditedLine, {"enter run"}},
                   {{"esc"}, backToList, {"esc back"}},
                   {{"home", "ctrl+a"}, caretHome},
                   {{"end", "ctrl+e"}, caretEnd},
                   {{"backspace"}, eraseBack},
                   {{"delete", "ctrl+d"}, eraseForward},
                   {{"ctrl+w"}, eraseWord}},
          .typed = typeIntoLine};
}

Cmd remember(Model& m, const std::string& line) {
  std::string entry = trimmed(line);
  // Returns before the history is touched, so a line with a token reaches neither the list nor the
  // saved history.
  if (entry.empty() || holdsToken(entry)) return {};
  // Only the newest entry is compared, so a, b, a keeps all three.
  if (!m.history.empty() && m.history.back() == entry) return {};
  std::vector<std::string> kept;
  // Counts the new entry as well: with 200 entries kept, 201 is one too many, so skip is 1, and
  // 199 old entries plus the new one make 200.
  size_t skip = m.history.size() + 1 > kHistoryKept ? m.history.size() + 1 - kHistoryKept : 0;
  kept.reserve(m.history.size() + 1 - skip);
  kept.insert(kept.end(), m.history.begin() + static_cast<std::ptrdiff_t>(skip), m.history.end());
  kept.push_back(std::move(entry));
  m.history = std::move(kept);
  return queueHistorySave(m);
}

}  // namespace vorn::tui
