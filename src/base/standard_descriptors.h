#pragma once

namespace vorn {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no descriptor the program opens later takes one of those numbers: closed
// standard input then reads as empty, and closed standard output or error
// takes what is written and keeps none of it. Which of them were closed is
// remembered (wasClosedAtStart). Call it first thing in main.
void openClosedStandardDescriptors();

// Whether descriptor 0, 1 or 2 was closed when the program started and is
// /dev/null only since openClosedStandardDescriptors; false for any other.
bool wasClosedAtStart(int fd);

}  // namespace vorn
