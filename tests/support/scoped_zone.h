#pragma once

#include <ctime>
#include <string>

#include "support/scoped_env.h"

namespace vorn::testing {

// Sets the local time zone (TZ) of this process for its lifetime and reads
// the earlier zone again when it ends.
class ScopedZone {
 public:
  explicit ScopedZone(const std::string& zone) {
    env_.set("TZ", zone);
    ::tzset();
  }

 private:
  // Declared first, so it reads the zone again after env_ has put it back.
  struct Reread {
    ~Reread() { ::tzset(); }
  } reread_;
  ScopedEnv env_;
};

}  // namespace vorn::testing
