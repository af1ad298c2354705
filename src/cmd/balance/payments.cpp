#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/balance/balance.h"

namespace vorn::cmd {

namespace {

std::string paymentAmount(const client::Payment& payment) {
  return payment.amountEUR.empty() ? "-" : payment.amountEUR;
}

std::string invoiceOrDash(const client::Payment& payment) {
  return payment.invoiceNumber.empty() ? "-" : payment.invoiceNumber;
}

}  // namespace

std::unique_ptr<cli::Command> balancePaymentsCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "payments",
      .shortHelp = "Show the payment history",
      .run = [deps](cli::Command& cmd, const cli::Args&) {
        auto payments = withStep("list payments", [&] { return deps->client->listPayments(cmd.context()); });
        if (payments.empty()) {
          cmd.out() << "No payments yet.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"DATE", "STATUS", "AMOUNT (EUR)", "INVOICE", "PAYMENT"});
        for (const auto& payment : payments) {
          table.row({text::when(payment.createdAt), payment.status, paymentAmount(payment), invoiceOrDash(payment),
                     payment.mollieID});
        }
        table.flush();
      },
  });
}

}  // namespace vorn::cmd
