#include "cmd/logs/stream.h"

#include <deque>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/display.h"
#include "base/error.h"
#include "base/line_splitter.h"
#include "base/output_streams.h"
#include "base/text.h"

namespace vorn::cmd {

namespace {

constexpr size_t kLineBuffer = 4096;
constexpr size_t kCopyBuffer = 64 * 1024;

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

// Passes on the lines that match, each judged on its kept start when it
// is longer than the splitter holds.
class LineFilter {
 public:
  LineFilter(std::ostream& out, int64_t tail, const re2::RE2* expression)
      : out_(out),
        tail_(tail > 0 ? static_cast<uint64_t>(tail) : 0),
        expression_(expression),
        splitter_([this](LineSplitter::Piece piece, std::string_view text) { take(piece, text); }) {}

  void feed(std::string_view data) { splitter_.feed(data); }

  // The stream ended normally: its last line, even without a line break,
  // and then the tail.
  void finish() {
    splitter_.finish();
    for (const auto& line : window_) writeOut(out_, line);
  }

 private:
  void take(LineSplitter::Piece piece, std::string_view text) {
    if (piece == LineSplitter::Piece::cutRest) {
      if (writingRest_) writeOut(out_, text);
      return;
    }
    const bool matched = expression_ == nullptr || re2::RE2::PartialMatch(text, *expression_);
    const bool cut = piece == LineSplitter::Piece::cutStart;
    // Outside a tail a cut line is written whole, its rest as it arrives.
    writingRest_ = cut && matched && tail_ == 0;
    if (!matched) return;
    if (tail_ == 0) return writeOut(out_, text);
    window_.push_back(cut ? std::string(LineSplitter::cutMark) + std::string(text) + "\n" : std::string(text));
    if (window_.size() > tail_) window_.pop_front();
  }

  std::ostream& out_;
  uint64_t tail_;
  const re2::RE2* expression_;
  LineSplitter splitter_;
  bool writingRest_ = false;  // the cut line's start was written
  std::deque<std::string> window_;
};

}  // namespace

std::unique_ptr<re2::RE2> compileGrep(std::string_view expression) {
  if (expression.empty()) return nullptr;
  re2::RE2::Options options;
  options.set_log_errors(false);
  auto compiled = std::make_unique<re2::RE2>(expression, options);
  if (!compiled->ok()) {
    // RE2's reason quotes the pattern, so it is shown as the pattern is.
    throw Error(fmt::format("--grep {} is not a valid regular expression: {}", text::quoted(expression),
                            text::visible(compiled->error())));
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
