#include "exec/remote.h"

#include <gtest/gtest.h>

#include <atomic>

#include "exec/terminal.h"
#include "support/eventually.h"
#include "support/guest.h"
#include "support/pty_process.h"

namespace vorn::exec {
namespace {

using namespace std::chrono_literals;
using testing::Guest;

testing::PtyProcess startProbe(const Guest& guest, std::vector<std::string> words = {}) {
  std::vector<std::string> args = {guest.bridge().url(), guest.sshd().hostKey(), guest.sshd().user(),
                                   guest.sshd().ca().privateKeyFile(), "xterm-256color"};
  args.insert(args.end(), words.begin(), words.end());
  return testing::PtyProcess(CONSOLE_PROBE_BINARY, args, 80, 24);
}

// Types the keys again until the text shows up; bounded.
bool typeUntilSeen(testing::PtyProcess& probe, const std::string& keys, const std::string& text) {
  return testing::eventually([&] {
    probe.type(keys);
    return probe.waitFor(text, 500ms);
  });
}

TEST(Console, RunsTheShellInARemoteTerminalThatFollowsTheLocalOne) {
  Guest guest;
  auto probe = startProbe(guest);

  probe.type("echo $TERM; stty size; echo READY-$((40+2))\r");
  ASSERT_TRUE(probe.waitFor("READY-42")) << probe.output();
  EXPECT_NE(probe.output().find("xterm-256color"), std::string::npos);
  EXPECT_NE(probe.output().find("24 80"), std::string::npos);

  // The size is polled; ask until the change has been forwarded.
  probe.resize(100, 40);
  EXPECT_TRUE(typeUntilSeen(probe, "stty size\r", "40 100")) << probe.output();

  // Raw mode: the interrupt key travels as a byte and stops the remote
  // program, not the local one. Only the running tr writes upper case.
  probe.type("tr a-z A-Z\r");
  // Typed ahead before tr runs, the line may go to the shell or be dropped
  // as the shell hands the terminal over; so type until tr answers.
  ASSERT_TRUE(typeUntilSeen(probe, "marker\r", "MARKER")) << probe.output();
  probe.type("\x03");
  // The interrupt also drops what was typed ahead, so type until it lands.
  EXPECT_TRUE(typeUntilSeen(probe, "echo AFTER-$((2+3))\r", "AFTER-5")) << probe.output();

  probe.type("exit 7\r");
  EXPECT_EQ(probe.wait(), 7);
  EXPECT_NE(probe.output().find("local terminal restored"), std::string::npos) << probe.output();
}

TEST(Console, RunsACommandInsteadOfTheShell) {
  Guest guest;
  auto probe = startProbe(guest, {"sh", "-c", "tty; exit 3"});
  EXPECT_EQ(probe.wait(), 3);
  EXPECT_NE(probe.output().find("/dev/pts/"), std::string::npos) << probe.output();
  EXPECT_NE(probe.output().find("local terminal restored"), std::string::npos) << probe.output();
}

TEST(PollResizes, OffersOneNotificationForChangesThatWereNotTakenYet) {
  std::mutex mutex;
  console::Size current{80, 24};
  std::atomic<int> reads = 0;
  SizeFunction size = [&] {
    std::lock_guard lock(mutex);
    ++reads;
    return current;
  };
  auto setSize = [&](console::Size next) {
    std::lock_guard lock(mutex);
    current = next;
  };
  // Waits until the poller has read the size a few more times.
  auto letItPoll = [&] {
    int seen = reads;
    ASSERT_TRUE(testing::eventually([&] { return reads >= seen + 3; }));
  };
  Context ctx = Context().withCancel();
  auto changes = pollResizes(ctx, 5ms, size);

  letItPoll();
  EXPECT_FALSE(changes->take());  // unchanged: nothing
  setSize({100, 40});
  letItPoll();
  setSize({120, 50});
  letItPoll();
  EXPECT_TRUE(changes->take());  // two changes, one notification
  EXPECT_FALSE(changes->take());

  ctx.cancel();
  ASSERT_TRUE(testing::eventually([&] { return changes->closed(); }));
  EXPECT_FALSE(changes->take());
}

}  // namespace
}  // namespace vorn::exec
