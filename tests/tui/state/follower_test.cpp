/*
 * Checks the path of a live log from a byte stream to the model: readLines splits what it reads
 * into lines and puts them in a bounded LineQueue, takeAll hands them over in batches, and update
 * takes them in as messages until a FollowEndMsg. The first tests drive the reader and the queue
 * directly, with scripted bytes and small capacities. The FollowStream tests run the whole follow
 * against a local HTTP server, one message per command. Throughout, lines that came before an end
 * or an error must be delivered before it, and stopping must wake whoever waits.
 */
#include "tui/state/follower.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "auth/token.h"
#include "base/line_splitter.h"
#include "client/client.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/loopback_server.h"
#include "tui/draw/status_line.h"
#include "tui/model_fixture.h"
#include "tui/state/client_api.h"
#include "tui/state/follow.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {
namespace {

using vorn::testing::waitLimit;

// A stream that gives its chunks in turn, in reads of at most the size asked
// for, then ends or breaks.
class ScriptedStream : public ByteStream {
 public:
  ScriptedStream(std::vector<std::string> chunks, bool breaks) : chunks_(std::move(chunks)), breaks_(breaks) {}
  // Serves from one chunk per call, so the chunk borders reach the reader as read borders; a chunk
  // larger than size is spread over several calls by offset_. A script must hold no empty chunk,
  // since its 0 would read as the end of the stream.
  size_t read(char* buffer, size_t size) override {
    if (next_ == chunks_.size()) {
      if (breaks_) throw Error("connection reset");
      return 0;
    }
    std::string& chunk = chunks_[next_];
    size_t n = std::min(size, chunk.size() - offset_);
    chunk.copy(buffer, n, offset_);
    offset_ += n;
    if (offset_ == chunk.size()) {
      ++next_;
      offset_ = 0;
    }
    return n;
  }
  void close() override {}

 private:
  std::vector<std::string> chunks_;
  bool breaks_;
  size_t next_ = 0;
  size_t offset_ = 0;
};

// Long lines shown by their length and ends, so that a failure stays short.
std::vector<std::string> brief(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // A 1 MiB line becomes its first 8 bytes, its length and its last 24 bytes, so these are what
    // the comparison of long lines rests on.
    out.push_back(line.size() <= 64 ? line
                                    : line.substr(0, 8) + "…(" + std::to_string(line.size()) + ")…" +
                                          line.substr(line.size() - 24));
  }
  return out;
}

// Every line in the queue; the error that ended it into err, when given.
std::vector<std::string> drain(LineQueue& lines, ErrorPtr* err = nullptr) {
  std::vector<std::string> out;
  FollowBatch taken = lines.takeAll();
  // An empty batch, not an empty line, marks the end. The error travels with that batch, so err is
  // read from the one that stopped the loop.
  for (; !taken.lines.empty(); taken = lines.takeAll()) {
    for (size_t i = 0; i < taken.lines.size(); ++i) out.emplace_back(taken.lines[i]);
  }
  if (err != nullptr) *err = taken.err;
  return out;
}

TEST(ReadLines, SplitsPiecesIntoLinesWithoutTheirEnds) {
  const std::string cutMark(LineSplitter::cutMark);
  const std::string mib(LineSplitter::cutSize, 'x');
  // "é" straddles the cut: it goes whole rather than in half.
  const std::string straddling = std::string(LineSplitter::cutSize - 1, 'y') + "é";
  // An empty err stands for a stream that ended without an error. The NUL case gives its lengths,
  // 6 and 5, because a string built from the bare literal would stop at the leading NUL. In the
  // last case the text is cutSize + 1 bytes long and the cut would fall between the two bytes of
  // "é", so cutSize - 1 bytes remain.
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    bool breaks;
    std::vector<std::string> lines;
    std::string err = {};
  } cases[] = {
      {"carriage returns go, an empty line stays", {"a\r\n\r\nb"}, false, {"a", "", "b"}},
      {"lines split over reads", {"he", "llo\nwor", "ld\n"}, false, {"hello", "world"}},
      {"a line that begins with NUL is a line", {std::string("\0oops\n", 6)}, false, {std::string("\0oops", 5)}},
      {"a break keeps the partial line, then says why", {"a\nb"}, true, {"a", "b"}, "broke off: connection reset"},
      {"nothing read, only why", {}, true, {}, "broke off: connection reset"},
      {"a line of exactly 1 MiB is whole", {mib + "\n"}, false, {mib}},
      {"a longer line is cut and its rest skipped", {mib, "zzz", "zzz\nnext\n"}, false, {cutMark + mib, "next"}},
      {"the cut keeps characters whole",
       {straddling + "\n"},
       false,
       {cutMark + std::string(LineSplitter::cutSize - 1, 'y')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStream stream(c.chunks, c.breaks);
    // readLines runs to its end on this task before anything is taken, so the capacity must hold
    // all lines of a case; with fewer places its put would wait for good.
    LineQueue lines(16);
    readLines(Context(), stream, lines);
    ErrorPtr err;
    EXPECT_EQ(brief(drain(lines, &err)), brief(c.lines));
    EXPECT_EQ(err ? err->message() : "", c.err);
  }
  // A read that fails because the follow was stopped is no break.
  ScriptedStream stopped({"a\n"}, true);
  LineQueue lines(16);
  Context ctx = Context().withCancel();
  ctx.cancel();
  readLines(ctx, stopped, lines);
  ErrorPtr err;
  // Only the error matters here: the stream throws after "a", but the context was cancelled before
  // reading began.
  drain(lines, &err);
  EXPECT_EQ(err, nullptr);
}

TEST(LineQueue, ClosingOrCancellingWakesAWaitingPut) {
  LineQueue lines(1);
  Context ctx = Context().withCancel();
  // Fills the only place, so both later puts find no room and can return only by being cancelled
  // or closed out.
  ASSERT_TRUE(lines.put(ctx, {"first"}));
  // The future is declared after the queue and the context that its task uses by reference. It is
  // therefore destroyed first, and a future from std::async waits for its task when destroyed.
  auto cancelled = std::async(std::launch::async, [&] { return lines.put(ctx, {"second"}); });
  ctx.cancel();
  ASSERT_EQ(cancelled.wait_for(waitLimit), std::future_status::ready);
  EXPECT_FALSE(cancelled.get());

  // A fresh context, so that the earlier cancel cannot be what ends this put.
  auto closed = std::async(std::launch::async, [&] { return lines.put(Context(), {"third"}); });
  lines.close();
  ASSERT_EQ(closed.wait_for(waitLimit), std::future_status::ready);
  EXPECT_FALSE(closed.get());
  EXPECT_EQ(drain(lines), std::vector<std::string>{"first"});
}

TEST(LineQueue, ABatchWaitsForRoomAndKeepsItsOrder) {
  LineQueue lines(2);
  // Three lines do not fit in two places, so the put has to hand them over in parts and needs its
  // own task while this one takes.
  auto put = std::async(std::launch::async, [&] { return lines.put(Context(), {"a", "b", "c"}); });
  std::vector<std::string> taken;
  while (taken.size() < 3) {
    FollowBatch batch = lines.takeAll();
    ASSERT_FALSE(batch.lines.empty());
    EXPECT_LE(batch.lines.size(), 2u);
    for (size_t i = 0; i < batch.lines.size(); ++i) taken.emplace_back(batch.lines[i]);
  }
  ASSERT_EQ(put.wait_for(waitLimit), std::future_status::ready);
  EXPECT_TRUE(put.get());
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LineQueue, TakesTheWaitingLinesTogetherAndTheErrorAfterThem) {
  LineQueue lines(8);
  auto failure = std::make_shared<Error>("stream refused");
  ASSERT_TRUE(lines.put(Context(), {"a"}));
  ASSERT_TRUE(lines.put(Context(), {""}));
  lines.fail(failure);
  EXPECT_FALSE(lines.put(Context(), {"after the end"}));
  // The error is held back while lines wait: the first batch has both lines and no error, the
  // second only the error, and the third neither. The error is thus given once.
  FollowBatch first = lines.takeAll();
  ASSERT_EQ(first.lines.size(), 2u);
  EXPECT_EQ(first.lines[0], "a");
  EXPECT_EQ(first.lines[1], "");
  EXPECT_EQ(first.err, nullptr);
  FollowBatch second = lines.takeAll();
  EXPECT_TRUE(second.lines.empty());
  EXPECT_EQ(second.err, failure);
  FollowBatch last = lines.takeAll();
  EXPECT_TRUE(last.lines.empty());
  EXPECT_EQ(last.err, nullptr);
}

// The follow over the platform client, against a log stream that the fake
// platform holds open.
class FollowStream : public ::testing::Test {
 protected:
  // Must agree with the project id "p1" and the app name "web" that appOn sets, as the client
  // builds its request from them.
  static constexpr const char* kLogsPath = "/api/v1/projects/p1/deployments/web/logs";

  FollowStream() : model_(appOn(fake_.url())) {}

  // The app screen of app "web" in project "p1" on the platform at url.
  static Model appOn(const std::string& url) {
    auto client = std::make_shared<client::Client>(url, auth::SignInServer{url, "client"}, auth::bearerToken("t"));
    Model m = newModel(clientAPI(client), Options{});
    m.screen = Screen::app;
    m.project = client::Project{.id = "p1", .name = "shop"};
    m.app = client::Deployment{.appName = "web"};
    m.loading = false;
    return m;
  }

  // Runs the pending waitLine and takes its message in.
  Msg next(Cmd& cmd) {
    // cmd is replaced by what update returns, so repeated calls walk the follow message by
    // message; after the end it is empty and must not be run again.
    Msg msg = testing::runTask(cmd);
    Step step = update(std::move(model_), msg);
    model_ = std::move(step.model);
    cmd = std::move(step.cmd);
    return msg;
  }

  // Declared before model_, which is built from its url, and so also destroyed after it.
  vorn::testing::FakePlatform fake_;
  Model model_;
};

TEST_F(FollowStream, DeliversLinesAsTheyArriveAndEndsWithTheStream) {
  vorn::testing::Stream& stream = fake_.on("GET", kLogsPath).stream();
  Cmd cmd = startFollow(model_);
  // No command has run yet, so the request goes out without one. Waiting for it here also makes
  // sure that lastRequest has something to show.
  ASSERT_TRUE(stream.waitUntilOpened());
  EXPECT_EQ(fake_.lastRequest("GET", kLogsPath).query, "follow=true");
  stream.write("a\r\n\r\n");
  // The lines come in one message or in several, as the reads split them.
  while (model_.log.lines.size() < 2) ASSERT_TRUE(std::holds_alternative<LogLineMsg>(next(cmd)));
  // With no newline, "b" stays a partial line until finish ends the stream; hence exactly one more
  // line message, then the end.
  stream.write("b");
  stream.finish();
  ASSERT_TRUE(std::holds_alternative<LogLineMsg>(next(cmd)));
  Msg end = next(cmd);
  ASSERT_TRUE(std::holds_alternative<FollowEndMsg>(end));
  EXPECT_TRUE(cmd.empty());
  ASSERT_EQ(model_.log.lines.size(), 3u);
  EXPECT_EQ(model_.log.lines[0].text, "a");
  EXPECT_EQ(model_.log.lines[1].text, "");
  EXPECT_EQ(model_.log.lines[2].text, "b");
  EXPECT_EQ(model_.log.follow, nullptr);
  EXPECT_EQ(plainText(statusLine(model_)), "Live logs ended");
  EXPECT_EQ(model_.err, nullptr);
}

TEST_F(FollowStream, RefusedStreamEndsTheFollowWithTheClientsError) {
  fake_.on("GET", kLogsPath).reply(404, "");
  Cmd cmd = startFollow(model_);
  Msg end = next(cmd);
  ASSERT_TRUE(std::holds_alternative<FollowEndMsg>(end));
  EXPECT_EQ(model_.log.follow, nullptr);
  EXPECT_EQ(plainText(statusLine(model_)), "Error: live logs: logs: status 404");
}

TEST_F(FollowStream, StoppingAnIdleStreamWakesTheWaitAndTheReader) {
  vorn::testing::Stream& stream = fake_.on("GET", kLogsPath).stream();
  Cmd cmd = startFollow(model_);
  ASSERT_TRUE(stream.waitUntilOpened());
  // Taken before stopFollow, which clears the model's reference, and weak so that the test itself
  // does not keep the follower alive.
  std::weak_ptr<Follower> follower = model_.log.follow;
  auto pending = std::async(std::launch::async, [&cmd] { return testing::runTask(cmd); });
  stopFollow(model_);
  ASSERT_EQ(pending.wait_for(waitLimit), std::future_status::ready);
  Msg end = pending.get();
  ASSERT_TRUE(std::holds_alternative<FollowEndMsg>(end));
  // The last reference goes here: its reader, blocked in a read of a stream
  // that sends nothing, must end for the follower to go.
  auto released = std::async(std::launch::async, [end = std::move(end), &cmd]() mutable {
    // The message and the command may each hold the follower, so both are replaced. This runs on
    // another task so that a reader that does not end shows as a timeout at the wait below.
    end = TickMsg{};
    cmd = Cmd{};
  });
  ASSERT_EQ(released.wait_for(waitLimit), std::future_status::ready);
  EXPECT_TRUE(follower.expired());
}

// A stream that breaks inside a chunk: the reply's head, a chunk that
// promises 32 bytes and sends 17 of them, then the connection's end.
TEST_F(FollowStream, AStreamThatBreaksInsideAChunkEndsSayingWhy) {
  vorn::testing::LoopbackServer broken([](vorn::testing::tcp::socket socket) -> vorn::testing::net::awaitable<void> {
    namespace net = vorn::testing::net;
    std::string request;
    char buffer[1024];
    // The request's head may arrive in several reads; the blank line that ends it is looked for in
    // all that was gathered.
    while (request.find("\r\n\r\n") == std::string::npos) {
      size_t n = co_await socket.async_read_some(net::buffer(buffer), vorn::testing::use);
      request.append(buffer, n);
    }
    // Chunk sizes are hexadecimal, so 20 announces 32 bytes; 6 + 7 + 3 follow. Closing the socket
    // short of that is what makes the transfer a broken one.
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
        "20\r\nfirst\nsecond\nthi";
    co_await net::async_write(socket, net::buffer(reply), vorn::testing::use);
    socket.close();
  });
  model_ = appOn("http://127.0.0.1:" + std::to_string(broken.port()));
  Cmd cmd = startFollow(model_);
  while (std::holds_alternative<LogLineMsg>(next(cmd))) {
  }
  // The unfinished "thi" counts as a line and comes before the error, as in the ReadLines case
  // that breaks.
  ASSERT_EQ(model_.log.lines.size(), 3u);
  EXPECT_EQ(model_.log.lines[1].text, "second");
  EXPECT_EQ(model_.log.lines[2].text, "thi");
  EXPECT_EQ(model_.log.follow, nullptr);
  EXPECT_EQ(plainText(statusLine(model_)),
            "Error: live logs: broke off: transfer closed with outstanding read data remaining");
}

}  // namespace
}  // namespace vorn::tui
