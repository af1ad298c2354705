// Parse and checks of a large vorn.toml: the work of "vornctl validate".
#include <algorithm>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "projectfile/parse.h"

namespace {

// About 2,000 lines: many jobs and environment entries, the most rules
// [network] may hold, and a few of everything else.
std::string largeProjectFile() {
  // The text ends with the [env] header on purpose: TOML assigns keys to the latest header, so the
  // SETTING_ lines that follow land in that table.
  std::string text =
      "[app]\nname = \"shop\"\ncustom_domains = [\"shop.example.com\"]\n\n"
      "[deploy]\ncpu = 2\nmemory_mb = 1024\nport = 3000\nhealth_path = \"/health\"\n"
      "min_replicas = 2\nmax_replicas = 6\n\n[env]\n";
  for (int i = 0; i < 300; ++i) text += fmt::format("SETTING_{} = \"value number {}\"\n", i, i);
  text += "\n[labels]\n";
  for (int i = 0; i < 50; ++i) text += fmt::format("label-{} = \"v{}\"\n", i, i);
  // Each double-bracketed header appends one more element to an array of tables.
  for (int i = 0; i < 8; ++i) text += fmt::format("\n[[volumes]]\nname = \"data-{}\"\nmount = \"/data/{}\"\n", i, i);
  for (int i = 0; i < 4; ++i) {
    text += fmt::format("\n[[databases]]\nname = \"db{}\"\nengine = \"postgres\"\nversion = 16\nsize_gb = 10\n", i);
  }
  // The jobs make up most of the file: 165 blocks of 9 lines, blank one included, give 1485.
  // Taking i % 60 keeps the cron minute within 0 to 59, so job 164 runs at minute 44.
  for (int i = 0; i < 165; ++i) {
    text += fmt::format(
        "\n[[jobs]]\nname = \"job-{}\"\nschedule = \"{} 3 * * *\"\ncommand = \"./run --task {}\"\n"
        "timezone = \"Europe/Berlin\"\ntimeout = \"1h30m\"\ncpu = 1\nmemory_mb = 256\n",
        i, i % 60, i);
  }
  text += "\n[network]\nmode = \"allow\"\nrules = [\n";
  for (int i = 0; i < 100; ++i) text += fmt::format("  \"api-{}.example.com:443/tcp\",\n", i);
  text += "]\n";
  return text;
}

void BM_ParseLargeProjectFile(benchmark::State& state) {
  const std::string text = largeProjectFile();
  for (auto _ : state) {
    // Parsing consumes the stream, so each round needs a new one, and copying the text into it is
    // part of the measured time.
    std::istringstream in(text);
    benchmark::DoNotOptimize(vorn::projectfile::parse(in));
  }
  // Every line ends in a line break, so counting those gives the line count, 2011 here.
  state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
}
BENCHMARK(BM_ParseLargeProjectFile)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
