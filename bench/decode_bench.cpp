// Cost of turning a large deployment list reply into records, against the
// bare JSON parse of the same bytes. Run by hand: make bench.

#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_mapping.h"
#include "client/records.h"
#include "client/time_json.h"

namespace {

// Doubled braces in the format string come out as single literal braces. The index also varies the
// values: record 10 gets id dep-00000010, image tag "a" (hexadecimal) and day 10 % 9 + 1 = 2, so
// the date is 2025-03-02. The day stays within 1 to 9 because the text already supplies its
// leading zero.
std::string deploymentList(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    // A comma goes before each record but the first, since JSON allows none after the last.
    if (i > 0) text += ",";
    text += fmt::format(
        R"({{"id":"dep-{0:08d}","project_id":"prj-0001","app_name":"app-{0}","image":"registry.vorn.example/acme/shop:{0:x}",)"
        R"("status":"running","cpu":2,"memory_mb":1024,"port":8080,"hostname":"app-{0}.vorn.example","service_scope":"public",)"
        R"("labels":{{"vorn-managed-db":"","vorn-preview":"false","team":"web"}},"created_at":"2025-03-0{1}T12:34:56Z",)"
        R"("min_replicas":1,"max_replicas":3,"exec_enabled":true,"replicas":2,"env":{{"PORT":"8080","MODE":"production"}}}})",
        i, i % 9 + 1);
  }
  return text + "]";
}

// Built on the first call and kept, so both benchmarks read the same bytes.
const std::string& reply() {
  static const std::string text = deploymentList(10000);
  return text;
}

void parseOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto document = nlohmann::json::parse(reply());
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

void decodeRecords(benchmark::State& state) {
  for (auto _ : state) {
    // The records are destroyed at the end of each round, so freeing them counts towards the time,
    // as it does for the document in parseOnly.
    auto deployments = vorn::json::decode<vorn::client::List<vorn::client::Deployment>>(reply());
    benchmark::DoNotOptimize(deployments);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
