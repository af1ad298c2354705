#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn::json {

// Parses one JSON document; throws an Error whose text says what is wrong
// and where, without the library's exception prefix. Documents nested deeper
// than 512 levels are refused with "JSON nested deeper than 512 levels".
nlohmann::json parse(std::string_view text);

// Throws the nesting error of parse when entering an array or object at this
// depth (the outermost is 1) goes beyond what parse accepts.
void checkDepth(size_t depth);

// The library's message of a JSON exception without its "[json.exception…] "
// prefix, made visible: it may quote the text it read.
std::string describe(const nlohmann::json::exception& e);

}  // namespace vorn::json
