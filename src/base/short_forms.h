#pragma once

#include <string>
#include <string_view>

// The short forms of ids, images and times that tables show.
namespace vorn::text {

// The last 8 characters of an id of 9 or more, else the id.
std::string shortID(std::string_view id);

// The part of an image reference after its last "/".
std::string shortImage(std::string_view image);

// An API timestamp in local time as "2026-12-07 08:02"; other text unchanged.
std::string when(std::string_view timestamp);

}  // namespace vorn::text
