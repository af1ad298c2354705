#include "exec/remote.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/eventfd.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "base/files.h"
#include "base/text.h"
#include "exec/quote.h"
#include "support/eventually.h"
#include "support/guest.h"
#include "support/temp_dir.h"

namespace vorn::exec {
namespace {

using testing::Guest;
using testing::WsBridgeOptions;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

Outcome runIn(const Guest& guest, const std::vector<std::string>& words, int input = noInput,
              const InputEnding& ending = {}) {
  auto client = connect(Context(), guest.issuer());
  std::ostringstream out, err;
  Outcome outcome;
  outcome.code = run(Context(), *client, words, input, out, err, ending);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// A file holding the data, opened for reading.
class InputFile {
 public:
  explicit InputFile(const std::string& data) : fd_(::open(dir_.write("input", data).c_str(), O_RDONLY)) {}
  ~InputFile() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  testing::TempDir dir_;
  int fd_;
};

TEST(Run, GivesTheRemoteExitCode) {
  Guest guest;
  struct Case {
    std::string script;
    int code;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -KILL $$", 137},
      {"kill -TERM $$", 143},
      // OpenSSH reports signals it has no name for as "SIG@openssh.com".
      {"kill -XCPU $$", 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runIn(guest, {"sh", "-c", c.script}).code, c.code) << c.script;
  }
}

TEST(Run, KeepsStandardOutputAndErrorApart) {
  Guest guest;
  Outcome outcome = runIn(guest, {"sh", "-c", "echo out; echo err >&2; echo more out; exit 4"});
  EXPECT_EQ(outcome.code, 4);
  EXPECT_EQ(outcome.out, "out\nmore out\n");
  EXPECT_EQ(outcome.err, "err\n");
}

TEST(Run, HandsEveryWordOverUnchanged) {
  Guest guest;
  std::vector<std::string> words = {"it's",  "two words", "$HOME", "a;b",  "",
                                    "\"q\"", "line\nbreak", "\\",   "'",   "*"};
  std::vector<std::string> command = {"printf", "<%s>"};
  command.insert(command.end(), words.begin(), words.end());
  std::string expected;
  for (const std::string& word : words) expected += "<" + word + ">";
  EXPECT_EQ(runIn(guest, command).out, expected);
}

TEST(Run, RefusesAWordWithANulByteBeforeSendingAnything) {
  Guest guest;
  auto client = connect(Context(), guest.issuer());
  std::ostringstream out, err;
  try {
    run(Context(), *client, {"echo", std::string("a\0b", 3)}, noInput, out, err);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.message(), ::testing::StartsWith("start command: the word "));
  }
}

TEST(Run, StreamsStandardInputByteExactAcrossOneByteMessages) {
  Guest guest(WsBridgeOptions{.pieceBytes = 1});
  // Eight of the 32 KiB pieces that input is sent in. Every byte comes back
  // as a message of its own, so more would only cost time, which a loaded
  // machine does not have to spare.
  std::string data(256 << 10, '\0');
  unsigned state = 12345;
  for (char& c : data) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 16);
  }
  InputFile input(data);
  Outcome outcome = runIn(guest, {"cat"}, input.fd());
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out.size(), data.size());
  EXPECT_TRUE(outcome.out == data);
}

TEST(Run, EndsTheInputWithWhatTheEndingMakesOfItsByteCount) {
  Guest guest;
  auto ending = [](std::uint64_t bytesSent) { return "<" + std::to_string(bytesSent) + ">"; };
  InputFile input(std::string(100000, 'a'));
  EXPECT_EQ(runIn(guest, {"cat"}, input.fd(), ending).out, std::string(100000, 'a') + "<100000>");
  EXPECT_EQ(runIn(guest, {"cat"}, noInput, ending).out, "<0>");
}

// A descriptor that is no input at all, as a script or nohup may leave
// standard input, is an empty input: the command runs and reads end of file.
// An ending would vouch for those no bytes as a whole input: then the
// command is not started.
TEST(Run, AnInputThatIsNoInputIsAnEmptyOneUnlessAnEndingVouchesForIt) {
  Guest guest;
  testing::TempDir dir;
  std::string marker = dir.file("started");
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  struct Case {
    const char* name;
    int fd;
    const char* why;
  } cases[] = {
      {"write-only, as nohup leaves a terminal", ::open("/dev/null", O_WRONLY | O_CLOEXEC),
       "it is open for writing only"},
      // Its read end stays open: it never becomes readable.
      {"a pipe's write end", pipeEnds[1], "it is open for writing only"},
      {"a folder", ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "it is a folder"},
      // Polled, it waits for ever; read, it fails.
      {"an event counter", ::eventfd(0, EFD_CLOEXEC), "reading it fails: invalid argument"},
  };
  auto ending = [](std::uint64_t bytesSent) { return "<" + std::to_string(bytesSent) + ">"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.fd, 0);
    Outcome outcome = runIn(guest, {"sh", "-c", "cat; echo end"}, c.fd);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "end\n");
    try {
      runIn(guest, {"sh", "-c", "touch \"$0\"", marker}, c.fd, ending);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), std::string("remote session: cannot read the command's input: ") + c.why);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    ::close(c.fd);
  }
  ::close(pipeEnds[0]);
}

TEST(Run, AFailingReadCutsTheConnectionOffWithoutEndOfFile) {
  Guest guest;
  testing::TempDir dir;
  std::string marker = dir.file("marker");
  // The command keeps its input, then tells whether it could still answer:
  // after an end of file it could, after a cut-off not.
  std::string script =
      "trap '' PIPE; cat >\"$0.input\"; if echo answer; then r=whole; else r=cut; fi; echo $r > \"$0\"";
  // A terminal whose other side has gone: reading it fails with EIO.
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  ::close(::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC));
  auto client = connect(Context(), guest.issuer());
  std::ostringstream out, err;
  // The ending would vouch for the input: it is not sent either.
  auto ending = [](std::uint64_t) { return std::string("ending"); };
  try {
    run(Context(), *client, {"sh", "-c", script, marker}, terminal, out, err, ending);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "remote session: cannot read the command's input: input/output error");
  }
  ::close(terminal);
  // The command outlives the connection; its answer is whole once it ends
  // in a line break.
  std::string answer;
  EXPECT_TRUE(testing::eventually([&] {
    answer = files::readIfExists(marker, 1 << 20).value_or("");
    return answer.ends_with("\n");
  }));
  EXPECT_EQ(answer, "cut\n");
  EXPECT_EQ(files::readIfExists(marker + ".input", 1 << 20).value_or("none"), "");
}

TEST(Run, AnEndedContextEndsTheCommandWithTheContextsError) {
  Guest guest;
  testing::TempDir dir;
  std::string started = dir.file("started");
  auto client = connect(Context(), guest.issuer());
  Context ctx = Context().withCancel();
  // Ends the context once the command runs.
  std::thread canceller([&] {
    testing::eventually([&] { return files::readIfExists(started, 1 << 20).has_value(); });
    ctx.cancel();
  });
  std::ostringstream out, err;
  try {
    run(ctx, *client, {"sh", "-c", "touch \"$0\"; sleep 30", started}, noInput, out, err);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "context canceled");
  }
  canceller.join();
}

TEST(Run, ReportsAnOutputThatCannotBeWritten) {
  Guest guest;
  auto client = connect(Context(), guest.issuer());
  std::ostringstream err;
  std::ostream broken(nullptr);  // no buffer: every write fails
  try {
    run(Context(), *client, {"echo", "hello"}, noInput, broken, err);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "remote session: cannot write the command's output");
  }
}

}  // namespace
}  // namespace vorn::exec
