#pragma once

namespace vorn::http {

// Initialises libcurl once, on first use rather than at program start, so
// commands that never touch the network never initialise it.
void ensureCurl();

}  // namespace vorn::http
