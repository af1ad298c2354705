#pragma once

#include <string>
#include <string_view>
#include <vector>

// Edited text taken apart into characters (code points), so that carets and
// deletions never split a multi-byte character.
namespace vorn::tui {

// One piece per code point; a byte that is no valid UTF-8 is a piece of its own.
std::vector<std::string> characters(std::string_view s);
// The pieces from..to (not including to) joined again.
std::string joinCharacters(const std::vector<std::string>& chars, size_t from, size_t to);
// The text without its last piece; nothing for an empty one.
void dropLastCharacter(std::string& s);
// Unicode white space (the White_Space property).
bool isSpace(std::string_view character);
// The words between runs of white space.
std::vector<std::string> splitWords(std::string_view s);
// Unicode lower case, code point by code point.
std::string lowerCase(std::string_view s);

}  // namespace vorn::tui
