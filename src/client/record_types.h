#pragma once

// What the API records are made of: texts, integers, times, maps of texts
// (TextMap) and lists (List) that tell null from empty, and the field lists
// that map them to JSON.

#include "base/json_fields.h"
#include "client/time.h"

namespace vorn::client {

using json::field;
using json::List;
using json::omitEmpty;
using json::TextMap;

}  // namespace vorn::client
