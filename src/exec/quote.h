#pragma once

#include <string>
#include <vector>

namespace vorn::exec {

// The command text for a remote shell that hands it each word as one
// argument, unchanged: every word in single quotes (a quote inside written
// as '\''), joined by blanks. No words give the empty text, an empty word
// ''. Throws when a word holds a NUL byte, which no remote command can be
// given (the text would be cut there).
std::string quote(const std::vector<std::string>& words);

}  // namespace vorn::exec
