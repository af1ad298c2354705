// Cost of one key typed into the "/" filter on the app screen, its frame
// included, with 200 log lines of 200 KB each: a filter that matches none
// (every key searches every line), one that matches all (every key draws a
// window of them), and the first key of a fresh view, which folds every
// line once. Aim: 20 ms per key.
// Run by hand: make bench, then build/bench/tui_filter_bench.

#include <benchmark/benchmark.h>

#include <string>

#include "tui/loop/render.h"
#include "tui/loop/update.h"

namespace {

using namespace vorn;

constexpr int kLines = 200;
constexpr size_t kLineBytes = 200 * 1024;

tui::Model appScreenFiltering(std::string filter) {
  tui::Model m = tui::newModel(nullptr, tui::Options{});
  m.screen = tui::Screen::app;
  m.loading = false;
  m.width = 120;
  m.height = 40;
  std::string text;
  while (text.size() < kLineBytes) text += "GET /api/Orders/42 200 in 12 ms from 10.0.0.7 ";
  for (int i = 0; i < kLines; ++i) m.log.lines.push_back(client::LogLine{.text = text});
  m.filtering = true;
  m.filter = std::move(filter);
  return m;
}

const tui::Key kTyped{.text = "s", .stroke = "s"};
const tui::Key kBackspace{.stroke = "backspace"};

tui::Model typed(tui::Model m, const tui::Key& k) {
  tui::Step step = tui::update(std::move(m), k);
  benchmark::DoNotOptimize(tui::view(step.model));
  return std::move(step.model);
}

// Typing "s" and deleting it again, one key per round.
void filterKeys(benchmark::State& state, const std::string& filter) {
  tui::Model m = typed(appScreenFiltering(filter), kTyped);
  size_t keys = 0;
  for (auto _ : state) m = typed(std::move(m), keys++ % 2 == 0 ? kBackspace : kTyped);
}

void firstFilterKey(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    tui::Model m = appScreenFiltering("q");
    state.ResumeTiming();
    m = typed(std::move(m), kTyped);
    state.PauseTiming();
    m = tui::Model{};  // freed outside the timing
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(filterKeys, matchingNone, std::string("q"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filterKeys, matchingAll, std::string("api/order"))->Unit(benchmark::kMillisecond);
BENCHMARK(firstFilterKey)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
