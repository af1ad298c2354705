/*
 * Fetches one window of stored log lines in a single request and prints them with local times. The
 * bounds, pattern and tail are passed on, and no line is filtered here. Remarks go to the error
 * output, so redirected output holds log lines only.
 */
#include "cmd/logs/history.h"

#include <string_view>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/local_time.h"
#include "base/output_streams.h"
#include "client/client.h"

namespace vorn::cmd {

namespace {

// The printing loop adds its own line break, so "done\r\n" has to become "done" first.
std::string_view withoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// RFC 3339 to the second, in the offset the platform sent.
std::string toTheSecond(const client::Time& time) {
  rfc3339::Instant instant = time.instant();
  // The fraction is cut off, not rounded: 05.9 seconds becomes 05.
  instant.nanos = 0;
  return client::Time(instant).text();
}

}  // namespace

void printLogHistory(cli::Command& cmd, const session::Deps& deps, const std::string& projectID, const std::string& app,
                     const std::string& since, int64_t tail, const std::string& until, const std::string& grep) {
  auto history = withStep("log history", [&] {
    return deps.client->getLogHistory(cmd.context(), projectID, app, since, until, grep, tail);
  });
  std::ostream& out = cmd.out();
  for (const auto& line : history.lines) {
    out << formatLocal(line.time.instant(), TimeOfDay::seconds) << "  " << text::visible(withoutLineEnd(line.text))
        << "\n";
    // Checking after each line notices a failed write without going through the whole history
    // first.
    checkWritten(out);
  }
  out.flush();
  checkWritten(out);
  if (history.lines.empty()) {
    cmd.err() << fmt::format("no log lines between {} and {}\n", toTheSecond(history.from), toTheSecond(history.to));
  } else if (history.truncated) {
    cmd.err() << "more lines exist in this window: narrow it with --since/--until or --grep\n";
  }
}

}  // namespace vorn::cmd
