// Peak memory of decoding one large list reply into records: one list per
// record family, of empty objects (where records outweigh their text the
// most) and of filled-in records, at 1, 12 and 60 MB. Each case runs in a
// child process of its own that builds the reply the way the HTTP client
// receives it (appended chunk by chunk), decodes it and reports its own peak
// resident size; the aim is at most 8 times the reply's size plus 20 MiB.
// A child may use 4 GiB at most, so that a case that balloons fails with
// "out of memory" instead of taking the machine's memory. Run by hand:
//
//   cmake --build build --target reply_memory_bench && build/bench/reply_memory_bench [MB…]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "base/json_mapping.h"
#include "client/records.h"
#include "client/time_json.h"

namespace {

using namespace vorn::client;

constexpr size_t kMB = 1000 * 1000;
constexpr size_t kChunk = 16384;  // what the HTTP client appends at a time
constexpr rlim_t kChildMemoryLimit = rlim_t{4} << 30;

struct Family {
  const char* name;
  const char* filled;  // one record as the platform sends it
  std::function<size_t(std::string_view)> decode;  // the number of records
};

template <class T>
size_t decodeList(std::string_view text) {
  return vorn::json::decode<List<T>>(text).size();
}

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"orgs: Project",
       R"({"id":"prj-00000001","org_id":"org-0001","name":"shop-1","vni":4097,"created_at":"2025-03-01T12:34:56Z"})",
       decodeList<Project>},
      {"deployments: Deployment",
       R"({"id":"dep-00000001","project_id":"prj-0001","app_name":"app-1","image":"registry.vorn.example/acme/shop:1",)"
       R"("status":"running","cpu":2,"memory_mb":1024,"port":8080,"hostname":"app-1.vorn.example","service_scope":"public",)"
       R"("labels":{"vorn-preview":"false","team":"web"},"created_at":"2025-03-01T12:34:56Z","min_replicas":1,)"
       R"("max_replicas":3,"exec_enabled":true,"replicas":2,"env":{"PORT":"8080","MODE":"production"}})",
       decodeList<Deployment>},
      {"observation: LogLine",
       R"({"time":"2025-03-01T12:34:56.123Z","stream":"stdout","alloc":"a1b2c3d4","line":"GET /api/items 200 12ms"})",
       decodeList<LogLine>},
      {"billing: LedgerEntry",
       R"j({"id":"le-00000001","delta_micro_eur":-34200,"delta_eur":-0.0342,"reason":"VM usage app-1 (2 vCPU, 1 GB)",)j"
       R"j("created_at":"2026-12-01T10:00:08Z"})j",
       decodeList<LedgerEntry>},
      {"storage: Volume",
       R"({"id":"vol-00000001","name":"data-1","size_gb":10,"status":"attached","attached_deployment_id":"dep-00000001",)"
       R"("mount_path":"/data","created_at":"2025-03-01T12:34:56Z"})",
       decodeList<Volume>},
      {"members: OrgMember",
       R"({"id":"mem-00000001","principal_id":"usr-00000001","principal_type":"user","email":"a1@example.com",)"
       R"("role":"member","created_at":"2025-03-01T12:34:56Z"})",
       decodeList<OrgMember>},
      {"access: Approval",
       R"({"id":"apr-00000001","agent":"ci-bot","action":"deploy","method":"POST","path":"/api/v1/projects/p/deployments",)"
       R"("status":"pending","requested_by":"tok-1","created_at":"2025-03-01T12:34:56Z","expires_at":"2025-03-01T13:34:56Z",)"
       R"("decided_by":null,"decided_at":null,"used_at":null})",
       decodeList<Approval>},
      {"network: EgressRule",
       R"({"target":"api-1.example.com","proto":"tcp","port":443,"addresses":["192.0.2.1","192.0.2.2"],"stale":false})",
       decodeList<EgressRule>},
  };
  return all;
}

// A list of copies of one element, about size bytes long, grown a chunk at a
// time as the HTTP client grows a reply.
std::string listReply(std::string_view element, size_t size) {
  std::string body;
  std::string chunk = "[";
  while (body.size() + chunk.size() + element.size() + 2 < size) {
    if (body.size() + chunk.size() > 1) chunk += ",";
    chunk.append(element);
    if (chunk.size() >= kChunk) {
      body += chunk;
      chunk.clear();
    }
  }
  body += chunk + "]";
  return body;
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs in the child: one line of the report.
[[noreturn]] void measure(const Family& family, const char* content, std::string_view element, size_t megabytes) {
  rlimit limit{kChildMemoryLimit, kChildMemoryLimit};
  setrlimit(RLIMIT_AS, &limit);
  std::string outcome;
  double replyMiB = 0;
  try {
    std::string reply = listReply(element, megabytes * kMB);
    replyMiB = static_cast<double>(reply.size()) / (1 << 20);
    outcome = fmt::format("{} records", family.decode(reply));
  } catch (const vorn::Error& e) {
    outcome = "refused: " + e.message();
  } catch (const std::bad_alloc&) {
    outcome = "out of memory";
  }
  double peakMiB = static_cast<double>(peakKiB()) / 1024;
  double aimMiB = 8 * replyMiB + 20;
  std::printf("%-24s %-7s %3zu MB  peak %7.1f MiB  %5.1f x reply  aim %6.1f MiB %s  %s\n", family.name, content,
              megabytes, peakMiB, replyMiB > 0 ? peakMiB / replyMiB : 0.0, aimMiB, peakMiB <= aimMiB ? "met " : "MISS",
              outcome.c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

void runInChild(const Family& family, const char* content, std::string_view element, size_t megabytes) {
  std::fflush(stdout);  // or the child writes the parent's buffered lines again
  pid_t child = fork();
  if (child == 0) measure(family, content, element, megabytes);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) {
    std::printf("%-24s %-7s %3zu MB  ended by signal %s\n", family.name, content, megabytes, strsignal(WTERMSIG(status)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes = {1, 12, 60};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  }
  for (const Family& family : families()) {
    for (size_t megabytes : sizes) {
      runInChild(family, "empty", "{}", megabytes);
      runInChild(family, "filled", family.filled, megabytes);
    }
  }
  return 0;
}
