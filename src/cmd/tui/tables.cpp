/*
 * Joins the maps of the three groups into one; std::map::merge keeps the earlier entry where a tab
 * name repeats.
 */
#include "cmd/tui/tables.h"

namespace vorn::cmd {

TableFuncs tuiTables(const std::shared_ptr<client::Client>& client) {
  TableFuncs tables = orgTables(client);
  tables.merge(projectTables(client));
  tables.merge(appTables(client));
  return tables;
}

}  // namespace vorn::cmd
