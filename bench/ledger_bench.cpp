// Cost of decoding and printing a large ledger page, against the bare JSON
// parse of the same reply. Run by hand: cmake --build build --target
// ledger_bench && build/bench/ledger_bench

#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_mapping.h"
#include "base/output_streams.h"
#include "client/records_billing.h"
#include "cmd/balance/balance.h"

namespace {

std::string ledgerReply(int count) {
  std::string text = R"({"total":)" + std::to_string(count * 2) + R"(,"limit":)" + std::to_string(count) +
                     R"(,"offset":0,"entries":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    text += fmt::format(
        R"j({{"id":"le-{0:08d}","delta_micro_eur":{1},"delta_eur":{2},"reason":"VM usage app-{0} (2 vCPU, 1 GB)",)j"
        R"j("created_at":"2026-12-{3:02d}T{4:02d}:{5:02d}:08Z"}})j",
        i, -34200 - i, -0.0342, i % 28 + 1, i % 24, i % 60);
  }
  return text + "]}";
}

// The reply, parsed once already: the first parse pays for fresh pages from
// the system, which neither benchmark should count.
const std::string& reply() {
  static const std::string text = [] {
    std::string made = ledgerReply(50000);
    benchmark::DoNotOptimize(nlohmann::json::parse(made));
    return made;
  }();
  return text;
}

void parseOnly(benchmark::State& state) {
  const std::string& text = reply();  // made before the clock runs
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

void decodeAndPrint(benchmark::State& state) {
  const std::string& text = reply();
  vorn::DiscardStream out;
  for (auto _ : state) {
    auto ledger = vorn::json::decode<vorn::client::Ledger>(text);
    vorn::cmd::printLedger(out, ledger);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

// The median of five runs of at least two seconds each, so that a run slowed
// down by other work on the machine does not decide.
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(decodeAndPrint)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
