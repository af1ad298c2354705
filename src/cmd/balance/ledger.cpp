#include <fmt/format.h>

#include "base/error.h"
#include "base/money.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/balance/balance.h"

namespace vorn::cmd {

namespace {

constexpr int64_t kDefaultPageSize = 20;

struct LedgerPage {
  int64_t limit = kDefaultPageSize;
  int64_t offset = 0;
};

}  // namespace

void printLedger(std::ostream& out, const client::Ledger& ledger) {
  if (ledger.entries.empty()) {
    out << "No ledger entries yet.\n";
    return;
  }
  TableWriter table(out);
  table.row({"DATE", "CHANGE (EUR)", "REASON"});
  for (const auto& entry : ledger.entries) {
    table.row({text::when(entry.createdAt), money::signedEuroMicro(entry.deltaMicroEUR), entry.reason});
  }
  table.flush();
  int64_t shown = int64_t{ledger.offset} + static_cast<int64_t>(ledger.entries.size());
  if (shown < ledger.total) {
    out << fmt::format("\nShowing {} of {}. Next page: --offset {}\n", shown, ledger.total, shown);
  }
}

std::unique_ptr<cli::Command> balanceLedgerCmd(session::DepsPtr deps) {
  auto page = std::make_shared<LedgerPage>();
  auto cmd = cli::Command::make({
      .use = "ledger",
      .shortHelp = "Show what the balance was spent on, newest first",
      .run = [deps, page](cli::Command& cmd, const cli::Args&) {
        auto ledger = withStep("get ledger",
                               [&] { return deps->client->getLedger(cmd.context(), page->limit, page->offset); });
        printLedger(cmd.out(), ledger);
      },
  });
  cmd->flags().addInt64("limit", 0, &page->limit, kDefaultPageSize, "entries per page");
  cmd->flags().addInt64("offset", 0, &page->offset, 0, "entries to skip");
  return cmd;
}

}  // namespace vorn::cmd
