#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tui/keys/key_table.h"
#include "tui/state/model.h"
#include "tui/state/palette_state.h"

// The palette's line editor. Every position counts characters (code points).
namespace vorn::tui {

// The palette opened in the line editor with the given line, its first
// placeholder selected, else the caret at the end.
Palette editLine(std::string line);

bool hasSel(const Palette& p);
// Replaces the selection with the text, or inserts it at the caret; the
// caret goes after it.
void insert(Palette& p, std::string_view text);
// The caret to the position clamped into the line; clears the selection.
void moveTo(Palette& p, int pos);
void deleteBack(Palette& p);
void deleteForward(Palette& p);
// Removes the white space and then the word before the caret.
void deleteWord(Palette& p);
// Selects the first placeholder (NAME, KEY=VALUE) that starts at or after
// the position, wrapping around to the first of the line; false when the
// line has none.
bool selectPlaceholder(Palette& p, int from);

// The keys of the editor: the caret, the placeholders, the history and
// deleting; "enter" runs the line, "esc" goes back to the command list.
ModeTable editorKeys();

// The history keeps its newest entries only.
inline constexpr size_t kHistoryKept = 200;

// Adds a line that was run to the history (trimmed, not twice in a row, the
// newest kHistoryKept kept, never one that carries a token); the command
// saves the history.
Cmd remember(Model& m, const std::string& line);

}  // namespace vorn::tui
