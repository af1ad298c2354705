#pragma once

#include <ostream>

#include "client/records.h"

namespace vorn::cmd {

// The revisions, newest first, as a table whose first column marks the one
// that runs now with "*"; after it, when fewer were listed than exist, the
// line that tells how to see more.
void printRevisions(std::ostream& out, const client::DeploymentRevisions& revisions);

}  // namespace vorn::cmd
