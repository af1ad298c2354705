/*
 * Runs "logs web" with --since or --until against the fake platform and checks both ends: the
 * request target the flags turn into, and what is printed from the JSON reply. Each test registers
 * its route before run(), which returns only once the command has ended. Log lines belong on
 * standard output; hints, empty windows and errors go to standard error.
 */
#include <gtest/gtest.h>

#include "cmd/logs/logs_app.h"

namespace vorn::cmd {
namespace {

class LogHistory : public LogsApp {};

constexpr const char* kWindow =
    R"("from": "2026-12-07T05:00:00.123456+01:00", "to": "2026-12-07T07:00:00.9Z", "runs": 2)";

std::string historyReply(const std::string& lines, bool truncated = false) {
  return std::string("{") + kWindow + R"(, "truncated": )" + (truncated ? "true" : "false") + R"(, "lines": )" + lines +
         "}";
}

TEST_F(LogHistory, PrintsStoredLinesInLocalTimeWithoutTheirLineEnds) {
  const std::string lines = R"([
    {"time": "2026-12-07T06:01:02.5Z", "stream": "stdout", "alloc": "a1", "line": "started\r\n"},
    {"time": "2026-12-07T07:01:02+01:00", "stream": "stderr", "alloc": "a2", "line": "boom\u001b]0;x\u0007\n\n"},
    {"time": "2026-12-07T06:01:03Z", "stream": "stdout", "alloc": "a2", "line": "tab\there"}
  ])";
  // The zone is 5:30 ahead of UTC, so 06:01:02.5Z and 07:01:02+01:00 both show as 11:31:02.
  // Trailing line breaks go, however many; control characters inside a line are escaped, a tab
  // included.
  const std::string out =
      "2026-12-07 11:31:02  started\n"
      "2026-12-07 11:31:02  boom\\x1b]0;x\\x07\n"
      "2026-12-07 11:31:03  tab\\there\n";
  // The target is compared as text: parameters stand in name order, --tail is sent as limit and
  // --grep as q, with "|" as %7C and a space as "+".
  struct Case {
    std::vector<std::string> flags;
    std::string target;
    bool truncated;
    std::string err;
  } cases[] = {
      {{"--since", "2h"}, kHistoryPath + "?since=2h", false, ""},
      {{"--until", "2026-12-07T07:00:00Z"}, kHistoryPath + "?until=2026-12-07T07%3A00%3A00Z", false, ""},
      {{"--since", "2d", "--until", "1d", "--grep", "error|panic x", "--tail", "50"},
       kHistoryPath + "?limit=50&q=error%7Cpanic+x&since=2d&until=1d",
       true,
       "more lines exist in this window: narrow it with --since/--until or --grep\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto& route = fake_.on("GET", c.target).reply(200, historyReply(lines, c.truncated));
    auto r = run(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(route.hits(), 1);
  }
}

TEST_F(LogHistory, AnEmptyWindowIsSaidOnStandardError) {
  for (const char* lines : {"[]", "null"}) {
    // The reply says truncated, yet only the empty-window message is expected, its times without
    // fractions but with their own offsets.
    fake_.on("GET", kHistoryPath + "?since=1h").reply(200, historyReply(lines, true));
    auto r = run({"--since", "1h"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "no log lines between 2026-12-07T05:00:00+01:00 and 2026-12-07T07:00:00Z\n");
  }
}

TEST_F(LogHistory, NamesTheFailedStep) {
  fake_.on("GET", kHistoryPath + "?since=45d").reply(400, R"({"error": "history is kept for 30 days"})");
  auto r = run({"--since", "45d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: log history: history is kept for 30 days\n");
}

}  // namespace
}  // namespace vorn::cmd
