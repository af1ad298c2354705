#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

// How much of the screen each block gets, so that a frame never grows past
// the terminal.
namespace vorn::tui {

// Rows for a scrolling body (log window, event list): what the app screen
// leaves with every optional line shown and the key help as drawn, at
// least 5.
int room(const Model& m);

// Rows for a body that the key help does not sit under (the activity
// overlay, the palette): the screen height less 16, at least 5.
int overlayRoom(const Model& m);

// Rows between the tab row and the footer (status line and key help as
// drawn) of the main screen; no limit before the first window size.
int bodyRows(const Model& m);

// Rows for the project, app or All apps list under the current status line
// and key help; at least 1, and no limit before the first window size.
int listRoom(const Model& m);

// Rows for a body's scrolling window beside `besideRows` other rows of the
// body: room(), or fewer when the screen leaves less, but at least 1. The
// window is cut by its own rule (the log window ends at its newest line, a
// table's window keeps its selected row) rather than the body's bottom.
int windowRows(const Model& m, int besideRows);

// Rows for a data view's table under its header line.
int tableRoom(const Model& m);

// Rows for the palette's list: overlayRoom(), or fewer when the palette's
// own space between its title and its hint is smaller, but at least 1.
int paletteRoom(const Model& m);

// Index of the first row drawn of a list of count rows showing `rows` of
// them: the top while the cursor is on the first page, else the page that
// ends with the cursor.
int windowStart(int cursor, int count, int rows);

// The first row drawn of the current built-in list (projects, All apps or
// apps); a click on the n-th drawn row means row listOffset + n.
int listOffset(const Model& m);

// Which rows a body keeps when the screen is too low for all of them: a
// text read from its start keeps its first rows; a window whose newest or
// selected row is drawn last (the log window, a list) keeps its last.
enum class BodyKept { first, last };

// The blocks one under the other within height rows. The body gives up rows
// first, down to one; then rows go from the end, so the key help goes
// before the status line above it. A height of 0 or less limits nothing.
Lines stack(Lines top, Lines body, Lines bottom, int height, BodyKept kept);

}  // namespace vorn::tui
