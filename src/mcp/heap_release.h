#pragma once

// glibc keeps what a burst of large requests freed: it raises its mapping
// threshold after each large free, so later bodies come from arenas, and it
// returns little of an arena's free pages by itself. These give it back.
namespace vorn::mcp {

// Blocks from 128 KiB up are mapped apart and unmapped as soon as they are
// freed, whatever glibc learnt from earlier frees. For the whole process;
// once is enough.
void mapLargeBlocksApart();

// Returns the free pages of every arena to the system.
void returnFreePages();

}  // namespace vorn::mcp
