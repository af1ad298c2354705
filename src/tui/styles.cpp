/*
 * Wraps text in a style sequence and a full reset, which also ends any style set before it.
 */
#include "tui/styles.h"

namespace vorn::tui {

std::string selectedStyle(std::string_view text) {
  return "\x1b[1;38;2;255;255;255;48;2;124;58;237m" + std::string(text) + "\x1b[0m";
}

}  // namespace vorn::tui
