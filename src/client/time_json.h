#pragma once

// How a Time is read and written as JSON; include it where records that hold
// times are decoded or encoded.

#include "base/json_mapping.h"
#include "client/time.h"

namespace vorn::json {

template <>
struct Codec<client::Time> {
  static void decode(Document& value, client::Time& out);
  static Output encode(const client::Time& value);
  static bool isEmpty(const client::Time&) { return false; }
};

}  // namespace vorn::json
