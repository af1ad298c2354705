/*
 * Runs the serve loop over string streams and compares whole outputs, so the order of replies
 * counts as well as their text. Most tests go through served(), which returns what was written and
 * leaves the error in error_. They cover line framing, the length limit to the byte, and the ways
 * serving ends early: a line too long, a cancelled context or a failed write.
 */
#include "mcp/serve.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mcp/ping_request.h"
#include "support/error_of.h"

namespace vorn::mcp {
namespace {

using vorn::testing::errorOf;

using testing::kPing;
constexpr const char* kPong = R"({"jsonrpc":"2.0","id":1,"result":{}})";

// A ping whose line, with its line feed, is exactly `bytes` long.
std::string pingLine(size_t bytes) {
  std::string line = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
  // The 3 bytes taken off are the closing quote, the brace and the line feed. `bytes` must be at
  // least the opening part plus 3, or the unsigned subtraction wraps.
  line += std::string(bytes - line.size() - 3, 'x');
  return line + "\"}\n";
}

// An endless line without a line feed, made as it is read; counts what was
// taken from it.
class EndlessLine : public std::streambuf {
 public:
  // Whole chunks are handed over at a time, so what still lies unread in the buffer is taken off.
  size_t taken() const { return taken_ - static_cast<size_t>(egptr() - gptr()); }

 protected:
  int_type underflow() override {
    chunk_.assign(64 << 10, 'a');
    taken_ += chunk_.size();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string chunk_;
  size_t taken_ = 0;
};

class Serve : public ::testing::Test {
 protected:
  std::string served(const std::string& input, const Context& ctx = Context()) {
    std::istringstream in(input);
    std::ostringstream out;
    // The error is caught here, so replies written before it are still returned; error_ holds the
    // outcome of the latest call only.
    error_ = errorOf([&] { serve(ctx, server_, in, out); });
    return out.str();
  }

  Server server_{"vornctl", "v1", ""};
  std::string error_;
};

TEST_F(Serve, AnswersLineByLineInOrder) {
  // An empty line is skipped, a carriage return before the line feed is accepted and a
  // notification gets no reply. The line with a single space is not empty, so it earns the parse
  // error. The last ping needs no line feed.
  std::string input = std::string(kPing) + "\n\n" + R"({"jsonrpc":"2.0","id":2,"method":"ping"})" + "\r\n" +
                      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n \n" +
                      R"({"jsonrpc":"2.0","id":3,"method":"ping"})";
  EXPECT_EQ(served(input), std::string(kPong) + "\n" + R"({"jsonrpc":"2.0","id":2,"result":{}})" + "\n" +
                               R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})" + "\n" +
                               R"({"jsonrpc":"2.0","id":3,"result":{}})" + "\n");
  EXPECT_EQ(error_, "");
}

TEST_F(Serve, TakesALineThatFitsWithItsLineFeedAndNoLonger) {
  const std::string tooLong = "read message: line longer than 4194303 bytes";
  // kMaxMessageBytes counts the line feed, so the text itself may be one byte shorter at most,
  // with or without a line feed after it. In the third case the ping before the long line is
  // answered and the one after it is not.
  struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string error;
  } cases[] = {
      {"at the limit", pingLine(kMaxMessageBytes) + kPing + "\n", std::string(kPong) + "\n" + kPong + "\n", ""},
      {"a last line without its line feed at the limit", pingLine(kMaxMessageBytes).substr(0, kMaxMessageBytes - 1),
       std::string(kPong) + "\n", ""},
      {"one byte over", std::string(kPing) + "\n" + pingLine(kMaxMessageBytes + 1) + kPing + "\n",
       std::string(kPong) + "\n", tooLong},
      {"a last line one byte over", pingLine(kMaxMessageBytes + 1).substr(0, kMaxMessageBytes), "", tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(served(c.input), c.out);
    EXPECT_EQ(error_, c.error);
  }
}

TEST_F(Serve, RefusesAnEndlessLineWithoutReadingIt) {
  EndlessLine source;
  std::istream in(&source);
  std::ostringstream out;
  EXPECT_EQ(errorOf([&] { serve(Context(), server_, in, out); }), "read message: line longer than 4194303 bytes");
  // The source never ends, so a reader that looked for the line feed before checking the length
  // would not return. Reading must stop at the limit exactly.
  EXPECT_EQ(source.taken(), kMaxMessageBytes);
}

TEST_F(Serve, StopsWhenTheContextEndedBeforeALine) {
  Context ctx = Context().withCancel();
  ctx.cancel();
  // A whole line is ready to be read, yet it gets no reply.
  EXPECT_EQ(served(std::string(kPing) + "\n", ctx), "");
  EXPECT_EQ(error_, "context canceled");
}

TEST_F(Serve, AFailedWriteEndsServing) {
  std::istringstream in(std::string(kPing) + "\n" + kPing + "\n");
  std::ostringstream out;
  // With badbit set beforehand, writes to the stream fail from the first reply on.
  out.setstate(std::ios::badbit);
  // Searching back from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(errorOf([&] { serve(Context(), server_, in, out); }).rfind("write reply: ", 0), 0u);
}

}  // namespace
}  // namespace vorn::mcp
