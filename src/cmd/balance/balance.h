#pragma once

#include <memory>
#include <ostream>

#include "cli/command.h"
#include "client/records_billing.h"
#include "session/deps.h"

namespace vorn::cmd {

// "ledger [--limit n] [--offset n]": one page of what the balance was spent on.
std::unique_ptr<cli::Command> balanceLedgerCmd(session::DepsPtr deps);
// "topup <amount>": opens a checkout and prints its address.
std::unique_ptr<cli::Command> balanceTopupCmd(session::DepsPtr deps);
// "payments": the payment history.
std::unique_ptr<cli::Command> balancePaymentsCmd(session::DepsPtr deps);

// The ledger page as the ledger command prints it.
void printLedger(std::ostream& out, const client::Ledger& ledger);

}  // namespace vorn::cmd
