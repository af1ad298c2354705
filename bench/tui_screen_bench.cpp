// Bytes and time of drawing one cursor move on the apps screen (100x30, 20
// apps) through the screen writer, against a full redraw of the same
// screen. Only the two changed rows should go out: at most a tenth of the
// full redraw's bytes; a run above that is reported as an error.
// Run by hand: make bench.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "tui/loop/render.h"
#include "tui/loop/update.h"
#include "tui/terminal/screen_writer.h"

namespace {

using namespace vorn;

constexpr double kMostOfFullRedraw = 0.10;

tui::Model appsScreen() {
  tui::Model m = tui::newModel(nullptr, tui::Options{});
  m.width = 100;
  m.height = 30;
  m.loading = false;
  m.screen = tui::Screen::apps;
  m.project = client::Project{.id = "p1", .name = "shop"};
  for (int i = 0; i < 20; ++i) {
    m.apps.push_back(client::Deployment{.appName = fmt::format("app-{:02d}", i),
                                        .status = i % 3 == 0 ? "stopped" : "running",
                                        .cpu = 1,
                                        .memoryMB = 512,
                                        .hostname = fmt::format("app-{:02d}.shop.example", i)});
  }
  return m;
}

size_t fullRedrawBytes(const tui::Model& m) {
  tui::ScreenWriter writer;
  return writer.update(tui::view(m), {m.width, m.height}).size();
}

void cursorMove(benchmark::State& state) {
  tui::Model m = appsScreen();
  const size_t full = fullRedrawBytes(m);
  tui::ScreenWriter writer;
  writer.update(tui::view(m), {m.width, m.height});
  const tui::Key down{.text = "j", .stroke = "j"};
  const tui::Key up{.text = "k", .stroke = "k"};
  size_t written = 0;
  size_t moves = 0;
  for (auto _ : state) {
    tui::Step step = tui::update(std::move(m), moves % 2 == 0 ? down : up);
    m = std::move(step.model);
    std::string out = writer.update(tui::view(m), {m.width, m.height});
    written += out.size();
    ++moves;
    benchmark::DoNotOptimize(out.data());
  }
  const double perMove = static_cast<double>(written) / static_cast<double>(moves);
  state.counters["move_bytes"] = perMove;
  state.counters["full_bytes"] = static_cast<double>(full);
  state.counters["ratio"] = perMove / static_cast<double>(full);
  if (perMove > kMostOfFullRedraw * static_cast<double>(full)) {
    state.SkipWithError(fmt::format("a cursor move wrote {:.0f} bytes, more than {:.0f}% of a full redraw ({})",
                                    perMove, kMostOfFullRedraw * 100, full)
                            .c_str());
  }
}

void fullRedraw(benchmark::State& state) {
  tui::Model m = appsScreen();
  tui::ScreenWriter writer;
  for (auto _ : state) {
    writer.invalidate();
    std::string out = writer.update(tui::view(m), {m.width, m.height});
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["full_bytes"] = static_cast<double>(fullRedrawBytes(m));
}

BENCHMARK(cursorMove);
BENCHMARK(fullRedraw);

}  // namespace

BENCHMARK_MAIN();
