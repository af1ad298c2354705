#include "tui/follower.h"

#include <chrono>

#include "client/client.h"

namespace vorn::tui {

namespace {

constexpr size_t kReadStep = 4096;

struct CloseAtEnd {
  LineQueue& lines;
  ~CloseAtEnd() { lines.close(); }
};

// The line without the carriage returns and line feeds at its end.
std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The first maxLine bytes, not splitting a character, and the mark.
std::string cut(std::string line) {
  size_t end = Follower::maxLine;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  return line + Follower::cutMark;
}

std::string bounded(std::string line) { return line.size() > Follower::maxLine ? cut(std::move(line)) : line; }

}  // namespace

bool LineQueue::put(const Context& ctx, FollowEntry entry) {
  std::unique_lock lock(mutex_);
  // The context cannot wake the wait itself, so it is looked at now and then;
  // Follower::cancel closes the queue, which wakes it at once.
  while (!closed_ && entries_.size() >= capacity_) {
    if (ctx.done()) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (closed_) return false;
  entries_.push_back(std::move(entry));
  changed_.notify_all();
  return true;
}

std::optional<FollowEntry> LineQueue::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !entries_.empty(); });
  if (entries_.empty()) return std::nullopt;
  FollowEntry entry = std::move(entries_.front());
  entries_.pop_front();
  changed_.notify_all();
  return entry;
}

void LineQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void readLines(const Context& ctx, ByteStream& stream, LineQueue& lines) {
  CloseAtEnd closing{lines};
  char buffer[kReadStep];
  std::string line;
  bool skipping = false;  // the rest of a line that was cut
  auto deliver = [&](std::string text) { return lines.put(ctx, FollowEntry{.line = std::move(text)}); };
  while (true) {
    size_t n = 0;
    try {
      n = stream.read(buffer, sizeof buffer);
    } catch (...) {
      // A broken or cancelled read ends the follow like the stream's end.
      n = 0;
    }
    if (n == 0) break;
    std::string_view piece(buffer, n);
    while (!piece.empty()) {
      size_t feed = piece.find('\n');
      std::string_view part = piece.substr(0, feed == std::string_view::npos ? piece.size() : feed + 1);
      piece.remove_prefix(part.size());
      bool ended = feed != std::string_view::npos;
      if (skipping) {
        skipping = !ended;
        continue;
      }
      line.append(part);
      if (ended) {
        if (!deliver(bounded(withoutLineEnd(std::exchange(line, {}))))) return;
      } else if (line.size() > Follower::maxLine) {
        if (!deliver(cut(std::exchange(line, {})))) return;
        skipping = true;
      }
    }
  }
  if (!line.empty()) deliver(bounded(withoutLineEnd(std::move(line))));
}

Follower::~Follower() {
  cancel();
  if (reader_.joinable()) reader_.join();
}

void Follower::start(std::shared_ptr<API> api, std::string projectID, std::string app) {
  reader_ = std::thread([this, api = std::move(api), projectID = std::move(projectID), app = std::move(app)] {
    std::unique_ptr<ByteStream> stream;
    try {
      stream = api->streamLogs(ctx, projectID, app, client::LogStream::follow);
    } catch (...) {
      lines.put(ctx, FollowEntry{.err = captureError(std::current_exception())});
      lines.close();
      return;
    }
    readLines(ctx, *stream, lines);
    stream->close();
  });
}

void Follower::cancel() {
  ctx.cancel();
  lines.close();
}

}  // namespace vorn::tui
