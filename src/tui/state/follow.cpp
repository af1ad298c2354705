#include "tui/state/follow.h"

#include <algorithm>
#include <chrono>

#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

constexpr size_t kFollowedLines = 5000;
constexpr const char* kFollowing = "Following live logs (f stops)";

// Takes the entries waiting in the follower's queue; only one waitLine is
// outstanding at a time, so lines reach the model in the order read.
Cmd waitLine(std::shared_ptr<Follower> f) {
  return Task{.run = [f](const Context&) -> Msg {
                FollowBatch taken = f->lines.takeAll();
                if (taken.lines.empty()) return FollowEndMsg{.f = f, .err = std::move(taken.err)};
                return LogLineMsg{.f = f, .lines = std::move(taken.lines)};
              },
              .failed = [f](ErrorPtr err) -> Msg { return FollowEndMsg{.f = f, .err = std::move(err)}; }};
}

bool current(const Model& m, const std::shared_ptr<Follower>& f) {
  return m.log.follow != nullptr && f == m.log.follow;
}

// Drops the follower and the notice that says it runs, so that the status
// line never tells of a follow that has ended.
void dropFollow(Model& m) {
  m.log.follow.reset();
  if (m.notice == kFollowing) m.notice.clear();
}

// Appends a followed line and keeps the newest kFollowedLines. A scrolled-up
// window stays on its lines while new ones arrive below.
void appendFollowed(Model& m, client::Time now, std::string_view text) {
  m.log.lines.push_back(client::LogLine{.time = now, .text = std::string(text)});
  bool visibleDropped = false;
  if (m.log.lines.size() > kFollowedLines) {
    auto firstKept = m.log.lines.end() - static_cast<std::ptrdiff_t>(kFollowedLines);
    visibleDropped = std::any_of(m.log.lines.begin(), firstKept, [&](const LogEntry& l) { return logShown(m, l); });
    m.log.lines.erase(m.log.lines.begin(), firstKept);
  }
  if (m.scroll > 0 && !visibleDropped && logShown(m, m.log.lines.back())) ++m.scroll;
}

}  // namespace

Cmd startFollow(Model& m) {
  auto f = std::make_shared<Follower>(Context().withCancel());
  f->start(m.api, m.project.id, m.app.appName);
  m.log.follow = f;
  m.log.end.reset();
  // Live lines carry no replica, so a replica choice would hide them all.
  m.log.replica.clear();
  m.notice = kFollowing;
  return waitLine(std::move(f));
}

Cmd onLogLine(Model& m, LogLineMsg msg) {
  if (!current(m, msg.f)) return {};
  client::Time now = client::Time::fromTimePoint(std::chrono::system_clock::now());
  for (size_t i = 0; i < msg.lines.size(); ++i) appendFollowed(m, now, msg.lines[i]);
  return waitLine(std::move(msg.f));
}

void stopFollow(Model& m) {
  dropFollowEnd(m);
  if (!m.log.follow) return;
  m.log.follow->cancel();
  dropFollow(m);
}

void onFollowEnd(Model& m, const FollowEndMsg& msg) {
  if (!current(m, msg.f)) return;
  dropFollow(m);
  ErrorPtr err = msg.err ? std::make_shared<Error>("live logs: " + msg.err->message(), msg.err) : nullptr;
  m.log.end = FollowEnd{.err = std::move(err), .errBefore = m.err, .noticeBefore = m.notice};
}

void dropFollowEnd(Model& m) {
  if (!m.log.end) return;
  if (!m.log.end->err) m.notice = kFollowEnded;
  m.log.end.reset();
}

bool saidSinceFollowEnd(const Model& m) {
  if (!m.log.end) return false;
  return (m.err && m.err != m.log.end->errBefore) || (!m.notice.empty() && m.notice != m.log.end->noticeBefore);
}

bool holdsFollowedLines(const Model& m) { return m.log.follow != nullptr || (m.log.end && m.log.end->err); }

}  // namespace vorn::tui
