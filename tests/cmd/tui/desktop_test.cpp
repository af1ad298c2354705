/*
 * Checks the clipboard escape sequence built for a terminal type and the launch of a browser
 * through xdg-open.
 */
#include "cmd/tui/desktop.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/eventually.h"
#include "support/fake_programs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

// The text is sent as base64 of its bytes, so "hi" becomes aGk=. For "screen.xterm" the sequence
// is wrapped in ESC P and ESC \.
TEST(Clipboard, Osc52SequenceForTheTerminalType) {
  struct Case {
    std::string text, term, sequence;
  } cases[] = {
      {"hi", "xterm-256color", "\x1b]52;c;aGk=\x07"},
      {"", "", "\x1b]52;c;\x07"},
      {"héllo\n", "screen.xterm", "\x1bP\x1b]52;c;aMOpbGxvCg==\x07\x1b\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(clipboardSequence(c.text, c.term), c.sequence) << c.term;
}

TEST(Browser, StartsXdgOpenWithoutWaiting) {
  testing::FakePrograms bin;
  // The program sleeps for 30 seconds, so a launch that waited for it would miss the 20-second
  // limit below.
  bin.add("xdg-open", "/bin/sleep 30 </dev/null");
  testing::ScopedEnv env;
  env.set("PATH", bin.path());
  auto started = std::chrono::steady_clock::now();
  launchBrowser("https://web.example");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  // The program starts on its own time, so its recorded run may appear only after the launch
  // returns.
  ASSERT_TRUE(testing::eventually([&] { return bin.runs("xdg-open").size() == 1; }));
  EXPECT_EQ(bin.runs("xdg-open")[0].args, std::vector<std::string>{"https://web.example"});

  testing::TempDir noPrograms;
  env.set("PATH", noPrograms.path());
  EXPECT_THROW(launchBrowser("https://web.example"), Error);
}

}  // namespace
}  // namespace vorn::cmd
