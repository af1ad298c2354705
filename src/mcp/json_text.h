#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_mapping.h"

// The JSON form of the tool server's messages, both ways.
namespace vorn::mcp {

// The message with every byte that is no valid UTF-8, and every \u escape of
// an unpaired surrogate, replaced by U+FFFD, so that such values are read
// as replacement characters instead of failing the whole message.
std::string replaceInvalidText(std::string_view message);

// One member of a JSON object as written: its key, decoded, and the exact
// text of its value.
struct Member {
  std::string key;
  std::string_view raw;
};

// The members of a well-formed JSON object text, in the order written,
// duplicates included.
std::vector<Member> membersOf(std::string_view object);

// The value text without the blanks between its tokens.
std::string compact(std::string_view value);

// Compact JSON (indent 0) or JSON indented by that many blanks per level.
// Bytes that are no valid UTF-8 become U+FFFD; "<", ">", "&", U+2028 and
// U+2029 in strings become \u escapes, so that a reply can be embedded in a
// page or a script without changing its meaning.
std::string writeJson(const nlohmann::json& value, int indent = 0);
std::string writeJson(const json::Output& value, int indent = 0);

// Applies the escapes of writeJson to JSON text written elsewhere.
std::string escapeForOutput(std::string_view jsonText);

}  // namespace vorn::mcp
