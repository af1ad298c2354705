/*
 * Takes the API and options, then returns at once.
 */
#include "tui/run.h"

namespace vorn::tui {

void run(std::shared_ptr<API>, Options) {}

}  // namespace vorn::tui
