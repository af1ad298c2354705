/*
 * Feeds the command a log stream piece by piece and checks what reaches its standard output,
 * whether copied, filtered by --grep, cut down by --tail or followed live. Tests that use run()
 * write and end the stream first, because run() waits for the command to end; tests that follow
 * use start() and write while it runs. The rest covers streams that break, output that cannot be
 * written, and lines too long to keep in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/line_splitter.h"
#include "cmd/logs/logs_app.h"

namespace vorn::cmd {
namespace {

constexpr size_t kMiB = 1024 * 1024;
const std::string kCutMark(LineSplitter::cutMark);

std::string numberedLines(int from, int to, const std::string& word = "line") {
  std::string text;
  for (int i = from; i <= to; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

class LogStream : public LogsApp {};

TEST_F(LogStream, CopiesOrFiltersWhatTheStreamHolds) {
  // With both flags, --grep goes first and --tail counts matches only: of x 1 to 3 and x 7 to 9,
  // the last three are x 7 to 9, although "o 10" ends the stream. A line is matched together with
  // its line break, which is why "end$" finds only the unterminated last line.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::vector<std::string> chunks;
    std::string out;
  } cases[] = {
      {"copied unchanged",
       {},
       {"one\r\n", "\x1b[31mred\x1b[0m\n", "bad \xff\xfe utf-8\n", "part", "ial, no end"},
       "one\r\n\x1b[31mred\x1b[0m\nbad \xff\xfe utf-8\npartial, no end"},
      {"the last three", {"--tail", "3"}, {numberedLines(1, 4), numberedLines(5, 10)}, numberedLines(8, 10)},
      {"fewer lines than the tail", {"--tail", "30"}, {"a\nb"}, "a\nb"},
      {"the last three that match",
       {"--tail", "3", "--grep", "x"},
       {numberedLines(1, 3, "x"), numberedLines(4, 6, "o"), numberedLines(7, 8, "x"), "x 9\no 10\n"},
       "x 7\nx 8\nx 9\n"},
      {"lines split over pieces", {"--grep", "time(out)?"}, {"a time", "out\nno\nt", "ime\n"}, "a timeout\ntime\n"},
      {"a matching last line without its break", {"--grep", "end"}, {"start\nthe end"}, "the end"},
      {"$ matches only where no line break follows", {"--grep", "end$"}, {"the end\nthe end"}, "the end"},
      {"case-insensitive by flag", {"--grep", "(?i)error|panic"}, {"ERROR a\nwarn\npanic: b\n"}, "ERROR a\npanic: b\n"},
      {"empty lines count", {"--tail", "2"}, {"a\n\n\n"}, "\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& stream = fake_.on("GET", kLogsPath).stream();
    for (const auto& chunk : c.chunks) stream.write(chunk);
    stream.finish();
    auto r = run(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    // The target has no query: --tail and --grep are applied by the command itself, not by the
    // platform.
    EXPECT_EQ(fake_.lastRequest("GET", kLogsPath).target, kLogsPath);
  }
}

TEST_F(LogStream, FollowingShowsEachPieceOrMatchingLineOnArrival) {
  // Each expected output is everything shown so far, not just the new part. A plain copy shows a
  // piece without a line break at once, while a filter must wait for the whole line: "partial
  // time" adds nothing until "out 2\n" completes it to a match.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    // Each piece is sent once the output so far is seen.
    std::vector<std::pair<std::string, std::string>> piecesAndOutput;
  } cases[] = {
      {"copied", {"-f"}, {{"first\n", "first\n"}, {"no line break yet", "first\nno line break yet"}}},
      {"filtered",
       {"--follow", "--grep", "timeout"},
       {{"ok\ntimeout 1\n", "timeout 1\n"},
        {"slow\npartial time", "timeout 1\n"},
        {"out 2\n", "timeout 1\npartial timeout 2\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& stream = fake_.on("GET", kLogsPath + "?follow=true").stream();
    // Standard output is a pipe, as in "vornctl logs -f | grep x".
    auto logs = cli_.start(logsArgs(c.flags));
    ASSERT_TRUE(stream.waitUntilOpened(std::chrono::seconds(30)));
    for (const auto& [piece, output] : c.piecesAndOutput) {
      stream.write(piece);
      // The stream stays open: what is shown was not held back for more.
      ASSERT_TRUE(logs->waitForOutput(output)) << logs->out();
      EXPECT_EQ(logs->out(), output);
    }
    // Only the end of the stream ends a followed log, and it is a success that adds no output.
    stream.finish();
    EXPECT_EQ(logs->wait(), 0) << logs->err();
    EXPECT_EQ(logs->out(), c.piecesAndOutput.back().second);
  }
}

// Copied and filtered lines are already written when the stream breaks. Which lines are the last
// is known only at a proper end, so --tail writes nothing.
TEST_F(LogStream, ABrokenStreamFailsAndWritesNoTail) {
  struct Case {
    std::vector<std::string> flags;
    std::string out;
  } cases[] = {
      {{}, numberedLines(1, 5)},
      {{"--grep", "line"}, numberedLines(1, 5)},
      {{"--tail", "3"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? "copy" : c.flags[0]);
    auto& stream = fake_.on("GET", kLogsPath).stream();
    stream.write(numberedLines(1, 5));
    stream.cut();
    auto r = run(c.flags);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    // Only the start of the message is compared, which is what rfind with position 0 tests; the
    // reason after it is left open.
    EXPECT_EQ(r.err.rfind("Error: stream logs: ", 0), 0u) << r.err;
  }
}

TEST_F(LogStream, AFailedWriteEndsTheCommand) {
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{}, "Error: stream logs: write output: no space left on device\n"},
      {{"--grep", "line"}, "Error: write output: no space left on device\n"},
      {{"--tail", "2"}, "Error: write output: no space left on device\n"},
  };
  // Every write to /dev/full fails with "no space left on device". The output is lost there, so
  // only the status and the error are checked.
  cli_.outputTo("/dev/full");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? "copy" : c.flags[0]);
    auto& stream = fake_.on("GET", kLogsPath).stream();
    stream.write(numberedLines(1, 5));
    stream.finish();
    auto r = run(c.flags);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(LogStream, ALineIsJudgedOnItsFirstMebibyte) {
  const std::string longMatch = std::string(3 * kMiB, 'x') + "\n";
  // Its only "x" comes after 2 MiB, past the part that is judged, so --grep x drops the line; only
  // the plain copy shows it.
  const std::string lateMatch = std::string(2 * kMiB, 'a') + "x\n";
  // The --tail 3 case also proves that the late match is not counted: with it there would be four
  // matches, and "x 1" would have been pushed out. The long line is kept there as the cut mark and
  // 1 MiB of its text, where --grep alone passes all 3 MiB.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string out;
  } cases[] = {
      {"a match is passed whole", {"--grep", "x"}, "x 1\n" + longMatch + "x 2\n"},
      {"a tail entry is cut", {"--grep", "x", "--tail", "3"}, "x 1\n" + kCutMark + std::string(kMiB, 'x') + "\nx 2\n"},
      {"copied unchanged", {}, "x 1\n" + longMatch + lateMatch + "x 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& stream = fake_.on("GET", kLogsPath).stream();
    stream.write("x 1\n");
    // Pieces of 100000 bytes do not add up to a mebibyte, so the limit falls inside the eleventh
    // piece and not between two.
    for (size_t at = 0; at < longMatch.size(); at += 100000) stream.write(longMatch.substr(at, 100000));
    stream.write(lateMatch);
    stream.write("x 2\n");
    stream.finish();
    auto r = run(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    // Sizes are compared first, and the texts only as true or false, as a failed EXPECT_EQ would
    // print megabytes.
    EXPECT_EQ(r.out.size(), c.out.size());
    EXPECT_TRUE(r.out == c.out);
  }
}

TEST_F(LogStream, ALineThatNeverEndsIsNotHeldInMemory) {
  auto& stream = fake_.on("GET", kLogsPath + "?follow=true").stream();
  auto logs = cli_.start(logsArgs({"-f", "--grep", "seen"}));
  ASSERT_TRUE(stream.waitUntilOpened(std::chrono::seconds(30)));
  const std::string piece(kMiB, 'z');
  for (int i = 0; i < 64; ++i) stream.write(piece);
  // The first line break ends the 64 MiB line, which has no match and must not be shown; "seen" is
  // a line of its own.
  stream.write("\nseen\n");
  // The line after it shows that all of it was read.
  ASSERT_TRUE(logs->waitForOutput("seen\n")) << logs->err();
  // The limit is 32 MiB, half of what was sent in that one line, so holding the line whole would
  // exceed it.
  EXPECT_LT(logs->peakMemoryKiB(), 32 * 1024);
  stream.finish();
  EXPECT_EQ(logs->wait(), 0) << logs->err();
  EXPECT_EQ(logs->out(), "seen\n");
}

}  // namespace
}  // namespace vorn::cmd
