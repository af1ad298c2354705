/*
 * Claims no key and hands the listing back unchanged.
 */
#include "tui/files.h"

namespace vorn::tui {

std::optional<Cmd> filesKey(Model&, const Key&) { return std::nullopt; }

ViewState fileRows(ViewState state) { return state; }

}  // namespace vorn::tui
