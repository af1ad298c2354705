#pragma once

// The platform side of the log benchmarks: a log stream server on 127.0.0.1
// whose app "big" streams one number of lines and app "small" another, all
// of one size, one line in ten holding "status=500", sent in chunks as fast
// as the reader takes them; it also lists the two apps and their status for
// the terminal view. Prints the environment for vornctl as shell
// assignments, then serves until its standard input ends.

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

namespace bench {

struct LogStreams {
  size_t lineSize = 100;  // bytes, the line break included
  size_t bigLines = 0;
  size_t smallLines = 0;
};

// About 64 KiB of numbered lines, each lineSize bytes with its line break.
inline std::string lineBlock(size_t lineSize) {
  std::string block;
  for (size_t i = 0; i < 65000 / lineSize; ++i) {
    std::string line = fmt::format("2026-12-07T07:02:{:02}Z INFO request {:06} GET /api/orders status={}", i % 60, i,
                                   i % 10 == 0 ? 500 : 200);
    line.resize(lineSize - 1, '.');
    block += line + "\n";
  }
  return block;
}

inline void serveLines(httplib::Response& res, size_t total, const std::string& block) {
  res.set_chunked_content_provider("text/plain",
                                   [total, &block, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
                                     size_t n = std::min(block.size(), total - sent);
                                     if (n > 0 && !sink.write(block.data(), n)) return false;
                                     sent += n;
                                     if (sent == total) sink.done();
                                     return true;
                                   });
}

inline int serveLogStreams(const LogStreams& streams) {
  // The server copies every chunk it sends; returning that memory to the
  // system after each one would make the server the slowest part.
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  const std::string block = lineBlock(streams.lineSize);
  size_t bigBytes = streams.bigLines * streams.lineSize;
  size_t smallBytes = streams.smallLines * streams.lineSize;

  httplib::Server server;
  // Without it the chunk headers wait for acknowledgements (Nagle).
  server.set_tcp_nodelay(true);
  server.Get("/api/v1/projects", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"id": "p1", "name": "shop"}])", "application/json");
  });
  // What the terminal view reads on its way to an app's live log.
  server.Get("/api/v1/projects/p1/deployments", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"id": "d1", "app_name": "big", "status": "running", "created_at": "2026-12-01T10:00:00Z"},
                        {"id": "d2", "app_name": "small", "status": "running", "created_at": "2026-12-01T10:00:00Z"}])",
                    "application/json");
  });
  server.Get(R"(/api/v1/projects/p1/deployments/(big|small)/status)",
             [](const httplib::Request&, httplib::Response& res) {
               res.set_content(R"({"nomad_status": "running", "healthy": true})", "application/json");
             });
  server.Get("/api/v1/projects/p1/deployments/big/logs",
             [&](const httplib::Request&, httplib::Response& res) { serveLines(res, bigBytes, block); });
  server.Get("/api/v1/projects/p1/deployments/small/logs",
             [&](const httplib::Request&, httplib::Response& res) { serveLines(res, smallBytes, block); });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot bind a port on 127.0.0.1\n";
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

}  // namespace bench
