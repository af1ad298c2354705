#pragma once

#include "tui/state/model.h"

// Saving the palette history off the view's task: a save may wait for
// another process's lock, and the view keeps drawing and taking keys.
namespace vorn::tui {

// Saves the history as it stands now: on a background task of its own when
// no save is out, else once the saves before it have ended, so that the
// lines reach the file in the order they were run. Nothing without a saver.
Cmd queueHistorySave(Model& m);
// The save that was out has ended; starts the next one waiting.
Cmd nextHistorySave(Model& m);
// At the view's end, once the save that was out has ended (the loop gives
// it a grace, OnQuit::finish): the saves that waited behind it, in order,
// on the calling task, until ctx ends.
void finishHistorySaves(Model& m, const Context& ctx);

}  // namespace vorn::tui
