#include "cmd/logs/stream.h"

#include <deque>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/error.h"
#include "base/output_streams.h"
#include "base/text.h"

namespace vorn::cmd {

namespace {

constexpr size_t kLineBuffer = 4096;
constexpr size_t kCopyBuffer = 64 * 1024;
// Lines, line break included, are held whole up to this size; a line that
// never ends must not grow memory without bound.
constexpr size_t kLineLimit = 1024 * 1024;
constexpr std::string_view kCutMark = " [vornctl: line cut at 1 MiB]\n";

size_t readPiece(http::Response& stream, char* buffer, size_t size) {
  return withStep("stream logs", [&] { return stream.read(buffer, size); });
}

void writeOut(std::ostream& out, std::string_view data) {
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  checkWritten(out);
}

void flushOut(std::ostream& out) {
  out.flush();
  checkWritten(out);
}

// Splits what is read into lines and passes on those that match.
class LineFilter {
 public:
  LineFilter(std::ostream& out, int64_t tail, const re2::RE2* expression)
      : out_(out), tail_(tail > 0 ? static_cast<uint64_t>(tail) : 0), expression_(expression) {}

  void feed(std::string_view data) {
    while (!data.empty()) {
      if (rest_ != Rest::none) {
        data.remove_prefix(passRest(data));
        continue;
      }
      size_t room = kLineLimit - pending_.size();
      size_t end = data.substr(0, room).find('\n');
      if (end != std::string_view::npos) {
        takeLine(data.substr(0, end + 1));
        data.remove_prefix(end + 1);
      } else if (data.size() >= room) {
        pending_.append(data.substr(0, room));
        data.remove_prefix(room);
        bool matched = take(pending_, Cut::yes);
        pending_.clear();
        rest_ = matched && tail_ == 0 ? Rest::write : Rest::drop;
      } else {
        pending_.append(data);
        data = {};
      }
    }
  }

  // The stream ended normally: its last line, even without a line break,
  // and then the tail.
  void finish() {
    if (!pending_.empty()) take(pending_, Cut::no);
    pending_.clear();
    for (const auto& line : window_) writeOut(out_, line);
  }

 private:
  enum class Rest { none, write, drop };
  enum class Cut { no, yes };

  // The part of the data that belongs to a line already judged.
  size_t passRest(std::string_view data) {
    size_t end = data.find('\n');
    size_t length = end == std::string_view::npos ? data.size() : end + 1;
    if (rest_ == Rest::write) writeOut(out_, data.substr(0, length));
    if (end != std::string_view::npos) rest_ = Rest::none;
    return length;
  }

  void takeLine(std::string_view ending) {
    if (pending_.empty()) {
      take(ending, Cut::no);
      return;
    }
    pending_.append(ending);
    take(pending_, Cut::no);
    pending_.clear();
  }

  bool take(std::string_view line, Cut cut) {
    if (expression_ != nullptr && !re2::RE2::PartialMatch(line, *expression_)) return false;
    if (tail_ == 0) {
      writeOut(out_, line);
      return true;
    }
    std::string& entry = window_.emplace_back(line);
    if (cut == Cut::yes) entry += kCutMark;
    if (window_.size() > tail_) window_.pop_front();
    return true;
  }

  std::ostream& out_;
  uint64_t tail_;
  const re2::RE2* expression_;
  std::string pending_;  // the start of a line whose end has not arrived
  Rest rest_ = Rest::none;
  std::deque<std::string> window_;
};

}  // namespace

std::unique_ptr<re2::RE2> compileGrep(std::string_view expression) {
  if (expression.empty()) return nullptr;
  re2::RE2::Options options;
  options.set_log_errors(false);
  auto compiled = std::make_unique<re2::RE2>(expression, options);
  if (!compiled->ok()) {
    throw Error(
        fmt::format("--grep {} is not a valid regular expression: {}", text::quoted(expression), compiled->error()));
  }
  return compiled;
}

void copyLogs(http::Response& stream, std::ostream& out) {
  std::vector<char> buffer(kCopyBuffer);
  while (size_t n = readPiece(stream, buffer.data(), buffer.size())) {
    withStep("stream logs", [&] {
      writeOut(out, std::string_view(buffer.data(), n));
      flushOut(out);
    });
  }
}

void filterLogs(http::Response& stream, std::ostream& out, int64_t tail, const re2::RE2* expression) {
  LineFilter filter(out, tail, expression);
  char buffer[kLineBuffer];
  while (size_t n = readPiece(stream, buffer, sizeof buffer)) {
    filter.feed(std::string_view(buffer, n));
    // Whatever matched leaves now, not when a buffer of output is full.
    flushOut(out);
  }
  filter.finish();
  flushOut(out);
}

}  // namespace vorn::cmd
