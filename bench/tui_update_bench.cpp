// Cost of the view's Update for one key press with 5,000 log lines in the
// model, against one copy of those lines (what a model copy would cost at
// the least). Update moves the model, so it should stay far below the copy.
// Run by hand: make bench.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <deque>

#include "tui/loop/update.h"

namespace {

using namespace vorn;

std::deque<tui::LogEntry> logLines() {
  std::deque<tui::LogEntry> lines;
  for (int i = 0; i < 5000; ++i) {
    lines.push_back(
        client::LogLine{.stream = "stdout",
                        .alloc = fmt::format("alloc-{:04d}", i % 3),
                        .text = fmt::format("GET /items/{} 200 in {} ms from 10.0.0.{}", i, i % 97, i % 255)});
  }
  return lines;
}

tui::Model appScreen() {
  tui::Model m = tui::newModel(nullptr, tui::Options{});
  m.screen = tui::Screen::app;
  m.loading = false;
  m.log.lines = logLines();
  return m;
}

void updateKey(benchmark::State& state) {
  tui::Model m = appScreen();
  const tui::Key up{.text = "k", .stroke = "k"};
  for (auto _ : state) {
    tui::Step step = tui::update(std::move(m), up);
    m = std::move(step.model);
    benchmark::DoNotOptimize(m.scroll);
  }
}

void copyLogs(benchmark::State& state) {
  tui::Model m = appScreen();
  for (auto _ : state) {
    std::deque<tui::LogEntry> copy = m.log.lines;
    benchmark::DoNotOptimize(copy);
  }
}

BENCHMARK(updateKey);
BENCHMARK(copyLogs);

}  // namespace

BENCHMARK_MAIN();
