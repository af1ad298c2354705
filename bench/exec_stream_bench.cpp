// Streams data through a remote command over the exec transport, both ways,
// against a local sshd behind the test WebSocket bridge, and prints the
// throughput and the peak memory of this process. Run by hand:
//
//   cmake --build build --target exec_stream_bench && build/exec_stream_bench [MiB]

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "exec/remote.h"
#include "support/sshd_server.h"
#include "support/ws_bridge.h"

using namespace vorn;

namespace {

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++count;
    return c;
  }
};

long peakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void report(const char* what, std::size_t bytes, std::chrono::steady_clock::duration took) {
  double seconds = std::chrono::duration<double>(took).count();
  std::printf("%-9s %6zu MiB in %6.2f s: %7.1f MiB/s, peak memory %ld KiB\n", what, bytes >> 20, seconds,
              static_cast<double>(bytes >> 20) / seconds, peakKiB());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 256;
  std::size_t bytes = mebibytes << 20;
  testing::SshdServer sshd;
  testing::WsBridge bridge(testing::WsBridgeOptions{.sshdPort = sshd.port()});
  exec::IssueFunction issue = [&](const Context&, const std::string& publicKey) {
    return exec::IssuedSession{.gatewayUrl = bridge.url(),
                               .ticket = "test-ticket",
                               .certificate = sshd.ca().sign(publicKey, sshd.user()),
                               .hostKey = sshd.hostKey(),
                               .user = sshd.user()};
  };
  std::printf("before    peak memory %ld KiB\n", peakKiB());

  {
    auto client = exec::connect(Context(), issue);
    CountingBuffer counted;
    std::ostream out(&counted);
    std::ostringstream err;
    auto start = std::chrono::steady_clock::now();
    int code = exec::run(Context(), *client, {"head", "-c", std::to_string(bytes), "/dev/zero"}, exec::noInput,
                         out, err);
    report("download", counted.count, std::chrono::steady_clock::now() - start);
    if (code != 0 || counted.count != bytes) std::cerr << "download incomplete, exit " << code << "\n";
  }
  {
    auto client = exec::connect(Context(), issue);
    int zero = ::open("/dev/zero", O_RDONLY);
    // The remote side counts what arrives and stops reading after `bytes`.
    std::ostringstream out, err;
    auto start = std::chrono::steady_clock::now();
    int code = exec::run(Context(), *client, {"sh", "-c", "head -c " + std::to_string(bytes) + " | wc -c"}, zero,
                         out, err);
    report("upload", bytes, std::chrono::steady_clock::now() - start);
    if (code != 0 || std::stoul(out.str()) != bytes) std::cerr << "upload incomplete: " << out.str() << "\n";
    ::close(zero);
  }
}
