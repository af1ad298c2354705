// Both sides of bench/tui_follow.sh.
//
//   build/bench/tui_follow_env serve BIG SMALL
//     A log stream server on 127.0.0.1 whose app "big" streams BIG and app
//     "small" SMALL lines of 120 bytes, as fast as the reader takes them.
//     Prints the environment for vornctl as shell assignments, then serves
//     until its standard input ends.
//
//   build/bench/tui_follow_env follow APP
//     Follows APP's stream the way the terminal view does: the follower, the
//     view's update for every run of lines taken from its queue and a 120x40
//     frame drawn through the screen writer to standard output after each
//     run, but never more than one per ten lines.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "auth/token.h"
#include "client/client.h"
#include "log_stream_server.h"
#include "tui/loop/render.h"
#include "tui/loop/update.h"
#include "tui/state/client_api.h"
#include "tui/state/follow.h"
#include "tui/terminal/screen_writer.h"

namespace {

using namespace vorn;

constexpr size_t kLineSize = 120;
constexpr size_t kLinesPerFrame = 10;
constexpr tui::WindowSize kTerminal{.width = 120, .height = 40};

void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) throw Error("write the frame: " + std::string(::strerror(errno)));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Runs each waitLine on this thread, as the event loop's task would, and
// takes its message in until the stream ends.
int follow(const std::string& app) {
  const char* url = std::getenv("VORN_API_URL");
  const char* token = std::getenv("VORN_TOKEN");
  if (url == nullptr || token == nullptr) {
    std::cerr << "tui_follow_env: set VORN_API_URL and VORN_TOKEN (see bench/tui_follow.sh)\n";
    return 2;
  }
  auto client = std::make_shared<client::Client>(url, auth::SignInServer{url, "client"}, auth::bearerToken(token));
  tui::Model m = tui::newModel(tui::clientAPI(client), tui::Options{});
  m.screen = tui::Screen::app;
  m.project = client::Project{.id = "p1", .name = "shop"};
  m.app = client::Deployment{.appName = app};
  m.loading = false;
  m = tui::update(std::move(m), kTerminal).model;

  tui::ScreenWriter screen;
  size_t lines = 0;
  size_t undrawn = 0;
  tui::Cmd cmd = tui::startFollow(m);
  while (const tui::Task* task = cmd.as<tui::Task>()) {
    tui::Msg msg = task->run(Context());
    if (const auto* batch = std::get_if<tui::LogLineMsg>(&msg)) undrawn += batch->lines.size();
    tui::Step step = tui::update(std::move(m), std::move(msg));
    m = std::move(step.model);
    cmd = std::move(step.cmd);
    if (undrawn >= kLinesPerFrame) {
      writeAll(screen.update(tui::view(m), {m.width, m.height}));
      lines += std::exchange(undrawn, 0);
    }
  }
  lines += undrawn;
  writeAll(screen.update(tui::view(m), {m.width, m.height}));
  if (m.err) {
    std::cerr << "tui_follow_env: " << m.err->message() << "\n";
    return 1;
  }
  std::cerr << lines << " lines\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 4) {
    return bench::serveLogStreams(
        {.lineSize = kLineSize, .bigLines = std::stoul(argv[2]), .smallLines = std::stoul(argv[3])});
  }
  if (mode == "follow" && argc == 3) return follow(argv[2]);
  std::cerr << "usage: tui_follow_env serve BIG SMALL | tui_follow_env follow APP\n";
  return 2;
}
