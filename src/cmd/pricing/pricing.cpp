#include <fmt/format.h>

#include "base/error.h"
#include "base/money.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> pricingCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "pricing",
      .shortHelp = "Show the platform rates and top-up limits",
      .longHelp = "Show what the platform charges, in euros.\n"
                  "\n"
                  "These are the rates the billing worker charges by, read from vorn-api rather\n"
                  "than from anything baked into this binary. vCPU and RAM are counted per\n"
                  "replica; volume storage is billed while the volume exists, attached or not.",
      .args = cli::noArgs(),
      .run = [deps](cli::Command& cmd, const cli::Args&) {
        auto pricing = withStep("get pricing", [&] { return deps->client->getPricing(cmd.context()); });
        TableWriter table(cmd.out());
        table.row({"RESOURCE", "RATE (EUR)", "PER"});
        table.row({"vCPU", money::formatEuroMicro(pricing.vcpuHourMicroEUR), "hour, per replica"});
        table.row({"RAM", money::formatEuroMicro(pricing.gbRAMHourMicroEUR), "GB-hour, per replica"});
        table.row({"Volume storage", money::formatEuroMicro(pricing.gbDiskHourMicroEUR), "GB-hour"});
        table.flush();
        cmd.out() << fmt::format("\nTop-up:   {} to {} EUR per payment\n", money::formatEuro(pricing.minTopUpMicroEUR),
                                 money::formatEuro(pricing.maxTopUpMicroEUR))
                  << "          vornctl balance topup <amount>\n";
      },
  });
}

}  // namespace vorn::cmd
