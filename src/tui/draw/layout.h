#pragma once

#include <cstddef>
#include <vector>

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

// Rows for the organisation picker's list: what the screen leaves between
// its title and its hint (under the current status line); at least 1, and
// no limit before the first window size.
int pickerRoom(const Model& m);

// Rows for the palette's list: overlayRoom(), or fewer when the palette's
// own space between its title and its hint is smaller, but at least 1.
int paletteRoom(const Model& m);

// Index of the first row drawn of a list of count rows showing `rows` of
// them: the top while the cursor is on the first page, else the page that
// ends with the cursor.
int windowStart(int cursor, int count, int rows);

// The first row drawn of the current list (the projects, the apps, All apps
// or a data view's table; 0 elsewhere): the row it was drawn from before
// (listTop), moved only as far as keeps the cursor in the window, and never
// so far down that the window's last rows stay empty. A click on a row of
// the window then hits the row drawn there, whatever the cursor did.
int windowTop(const Model& m);

// Which rows a body keeps when the screen is too low for all of them: a
// text read from its start keeps its first rows; a window whose newest or
// selected row is drawn last (the log window, a list) keeps its last.
enum class BodyKept { first, last };

// How readily a block gives up its rows when the frame is taller than the
// terminal, first to last: a body down to one row, the blank rows, the
// header and the tab row, the key help after its first line, then the
// body's last row. The status line (a question, a prompt, an error), the
// first line of the key help and a mode's prompt never do.
enum class Yield { body, blank, heading, moreHelp, never };

// A block of the frame, drawn under the one before it.
struct Block {
  Lines lines;
  Yield yield = Yield::never;
  BodyKept kept = BodyKept::first;  // which of its rows stay when some go
};

// One blank row between blocks.
Block gap();

// The rows of a block that the frame shows: count of them from `from`.
struct Shown {
  size_t from = 0;
  size_t count = 0;
};

// The rows each block keeps so that all fit in height rows, given up in the
// order of Yield; should the rows that never yield not fit either, the last
// of them go. A height of 0 or less limits nothing.
std::vector<Shown> fitBlocks(const std::vector<Block>& blocks, int height);

// The rows shown of each block, one block under the other.
Lines joinShown(std::vector<Block> blocks, const std::vector<Shown>& shown);
// Every row of every block.
Lines joinAll(std::vector<Block> blocks);

}  // namespace vorn::tui
