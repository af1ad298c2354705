#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn::json {

// Parses one JSON document; throws an Error whose text says what is wrong
// and where, without the library's exception prefix. Documents nested deeper
// than 512 levels are refused with "JSON nested deeper than 512 levels".
nlohmann::json parse(std::string_view text);

// Parses the first JSON value of the text and ignores whatever follows it, as
// a reader of one value from a stream does. Bounds the nesting as parse does.
nlohmann::json parseFirst(std::string_view text);

// The library's message of a JSON exception without its "[json.exception…] "
// prefix.
std::string describe(const nlohmann::json::exception& e);

}  // namespace vorn::json
