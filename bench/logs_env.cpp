// The platform side of bench/logs.sh: a log stream server on 127.0.0.1 whose
// app "big" streams BIG MiB and app "small" SMALL MiB of 100-byte lines,
// one line in ten holding "status=500", sent in chunks as fast as the reader
// takes them. Prints the environment for vornctl as shell assignments, then
// serves until its standard input ends.
//
//   build/bench/logs_env BIG SMALL

#include <iostream>
#include <string>

#include "log_stream_server.h"

namespace {

constexpr size_t kLineSize = 100;
constexpr size_t kMiB = 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: logs_env BIG SMALL\n";
    return 2;
  }
  return bench::serveLogStreams({.lineSize = kLineSize,
                                  .bigLines = std::stoul(argv[1]) * kMiB / kLineSize,
                                  .smallLines = std::stoul(argv[2]) * kMiB / kLineSize});
}
