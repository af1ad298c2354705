#pragma once

#include <memory>

#include "tui/state/api.h"
#include "tui/state/services.h"

namespace vorn::tui {

// Runs the full-screen view on the console until the user quits, in the
// colours that the environment says the terminal shows. Throws when the
// console cannot be taken, when TERM says it cannot address the cursor, or
// when the loop fails; the console is restored on every way out.
void run(std::shared_ptr<API> api, Options opt);

}  // namespace vorn::tui
