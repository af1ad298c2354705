/*
 * Reports an unavailable step by throwing, so control never returns to callers.
 */
#include "cmd/deploy_pending.h"

#include <fmt/format.h>

#include "base/error.h"

namespace vorn::cmd {

void notSupportedYet(std::string_view what) { throw Error(fmt::format("{} is not supported yet", what)); }

}  // namespace vorn::cmd
