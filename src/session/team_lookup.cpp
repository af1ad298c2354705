/*
 * Resolves a typed text to one team by fetching the team list and passing it through namedBy.
 */
#include "session/team_lookup.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "session/named_by.h"

namespace vorn::session {

client::Team resolveTeam(const Context& ctx, const Deps& deps, std::string_view text) {
  auto teams = deps.client->listTeams(ctx);
  auto found = namedBy(teams, text, &client::Team::id, &client::Team::name);
  if (found.size() > 1) {
    throw Error(fmt::format("{} matches {} teams; type the name exactly as vornctl teams list shows it",
                            text::quoted(text), found.size()));
  }
  if (found.empty()) throw Error(fmt::format("no team {} (vornctl teams list)", text::quoted(text)));
  // Both checks above must come first, as front needs a non-empty list; the team is copied out of
  // the local list.
  return *found.front();
}

}  // namespace vorn::session
