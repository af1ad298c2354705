#include "tui/state/follower.h"

#include <algorithm>
#include <chrono>

#include "base/line_splitter.h"
#include "client/client.h"

namespace vorn::tui {

namespace {

constexpr size_t kReadStep = 4096;

struct CloseAtEnd {
  LineQueue& lines;
  ~CloseAtEnd() { lines.close(); }
};

// The line without the carriage returns and line feeds at its end.
std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool LineQueue::put(const Context& ctx, const LineBatch& batch) {
  std::unique_lock lock(mutex_);
  for (size_t first = 0; first < batch.size();) {
    // The context cannot wake the wait itself, so it is looked at now and
    // then; Follower::cancel closes the queue, which wakes it at once.
    while (!closed_ && waiting_.size() >= capacity_) {
      if (ctx.done()) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (closed_) return false;
    size_t count = std::min(capacity_ - waiting_.size(), batch.size() - first);
    waiting_.add(batch, first, count);
    first += count;
    changed_.notify_all();
  }
  return true;
}

void LineQueue::fail(ErrorPtr err) {
  std::lock_guard lock(mutex_);
  err_ = std::move(err);
  closed_ = true;
  changed_.notify_all();
}

FollowBatch LineQueue::takeAll() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
  FollowBatch taken;
  if (!waiting_.empty()) {
    taken.lines = std::exchange(waiting_, {});
  } else {
    taken.err = std::exchange(err_, nullptr);
  }
  changed_.notify_all();
  return taken;
}

void LineQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void readLines(const Context& ctx, ByteStream& stream, LineQueue& lines) {
  CloseAtEnd closing{lines};
  char buffer[kReadStep];
  LineBatch read;  // the lines a read completed, put together
  // The mark leads the kept start of a cut line, where the view shows it.
  LineSplitter splitter([&](LineSplitter::Piece piece, std::string_view text) {
    if (piece == LineSplitter::Piece::line) read.add(withoutLineEnd(text));
    if (piece == LineSplitter::Piece::cutStart) read.add(std::string(LineSplitter::cutMark) + std::string(text));
  });
  auto putRead = [&] {
    bool taken = lines.put(ctx, read);
    read.clear();
    return taken;
  };
  ErrorPtr broken;
  while (true) {
    size_t n = 0;
    try {
      n = stream.read(buffer, sizeof buffer);
    } catch (...) {
      // A read cancelled by a stop ends the follow like the stream's end;
      // any other failure is how the stream broke off.
      if (!ctx.done()) broken = std::make_shared<Error>(wrapCurrent("broke off"));
      n = 0;
    }
    if (n == 0) break;
    splitter.feed(std::string_view(buffer, n));
    if (!putRead()) return;
  }
  splitter.finish();
  if (putRead() && broken) lines.fail(std::move(broken));
}

Follower::~Follower() {
  cancel();
  if (reader_.joinable()) reader_.join();
}

void Follower::start(std::shared_ptr<API> api, std::string projectID, std::string app) {
  reader_ = std::thread([this, api = std::move(api), projectID = std::move(projectID), app = std::move(app)] {
    // Whatever fails on this thread ends the follow with its error, never
    // the process.
    try {
      std::unique_ptr<ByteStream> stream = api->streamLogs(ctx, projectID, app, client::LogStream::follow);
      readLines(ctx, *stream, lines);
      stream->close();
    } catch (...) {
      lines.fail(captureError(std::current_exception()));
    }
  });
}

void Follower::cancel() {
  ctx.cancel();
  lines.close();
}

}  // namespace vorn::tui
