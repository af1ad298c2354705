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
//     view's update for every line and, for every tenth line, a 120x40 frame
//     drawn through the screen writer to standard output.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "auth/token.h"
#include "client/client.h"
#include "tui/follow.h"
#include "tui/render.h"
#include "tui/screen_writer.h"

namespace {

using namespace vorn;

constexpr size_t kLineSize = 120;
constexpr size_t kLinesPerBlock = 500;
constexpr size_t kLinesPerFrame = 10;
constexpr tui::WindowSize kTerminal{.width = 120, .height = 40};

// A block of numbered lines, each kLineSize bytes with its line break.
std::string lineBlock() {
  std::string block;
  for (size_t i = 0; i < kLinesPerBlock; ++i) {
    std::string line = fmt::format("2026-12-07T07:02:{:02}Z INFO request {:06} GET /api/orders/{} status={}", i % 60,
                                   i, i * 7, i % 10 == 0 ? 500 : 200);
    line.resize(kLineSize - 1, '.');
    block += line + "\n";
  }
  return block;
}

void serveLines(httplib::Response& res, size_t lines, const std::string& block) {
  size_t total = lines * kLineSize;
  res.set_chunked_content_provider("text/plain",
                                   [total, &block, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
                                     size_t n = std::min(block.size(), total - sent);
                                     if (n > 0 && !sink.write(block.data(), n)) return false;
                                     sent += n;
                                     if (sent == total) sink.done();
                                     return true;
                                   });
}

int serve(size_t big, size_t small) {
  // The server copies every chunk it sends; returning that memory to the
  // system after each one would make the server the slowest part.
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  const std::string block = lineBlock();

  httplib::Server server;
  // Without it the chunk headers wait for acknowledgements (Nagle).
  server.set_tcp_nodelay(true);
  server.Get("/api/v1/projects", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"id": "p1", "name": "shop"}])", "application/json");
  });
  server.Get("/api/v1/projects/p1/deployments/big/logs",
             [&](const httplib::Request&, httplib::Response& res) { serveLines(res, big, block); });
  server.Get("/api/v1/projects/p1/deployments/small/logs",
             [&](const httplib::Request&, httplib::Response& res) { serveLines(res, small, block); });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "tui_follow_env: cannot bind a port on 127.0.0.1\n";
    return 1;
  }
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();

  std::cout << fmt::format("VORN_API_URL=http://127.0.0.1:{}\nVORN_TOKEN=t\nready=1\n", port) << std::flush;
  for (int c; (c = std::getchar()) != EOF;) {
  }
  server.stop();
  serving.join();
  return 0;
}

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
  tui::Cmd cmd = tui::startFollow(m);
  while (const tui::Task* task = cmd.as<tui::Task>()) {
    tui::Msg msg = task->run(Context());
    bool line = std::holds_alternative<tui::LogLineMsg>(msg);
    tui::Step step = tui::update(std::move(m), std::move(msg));
    m = std::move(step.model);
    cmd = std::move(step.cmd);
    if (line && ++lines % kLinesPerFrame == 0) writeAll(screen.update(tui::view(m), m.height));
  }
  writeAll(screen.update(tui::view(m), m.height));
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
  if (mode == "serve" && argc == 4) return serve(std::stoul(argv[2]), std::stoul(argv[3]));
  if (mode == "follow" && argc == 3) return follow(argv[2]);
  std::cerr << "usage: tui_follow_env serve BIG SMALL | tui_follow_env follow APP\n";
  return 2;
}
