/*
 * Runs the real program on a pseudo-terminal against a fake platform and walks one session from
 * the project list to the app's logs, live stream, clipboard, tabs and exit. Each key is typed
 * only after the text of the screen before it has shown up, since a key sent earlier could land on
 * the wrong screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "cmd/platform_paths.h"
#include "support/fake_platform.h"
#include "support/pty_process.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;
using testing::PtyProcess;

// The platform the view reads, with the open app's log stream held open.
class LiveView : public ::testing::Test {
 protected:
  LiveView() {
    fake_.on("GET", "/api/v1/orgs/me").reply(200, R"({"id": "o1", "name": "acme"})").optional();
    fake_.on("GET", "/api/v1/orgs/o1/balance").reply(200, "{}").optional();
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])");
    fake_.on("GET", "/api/v1/projects/p1/deployments")
        .reply(200, R"([{"app_name": "web", "status": "running", "hostname": "web.example"}])");
    fake_.on("GET", kWebPath + "/status").reply(200, "{}");
    fake_.on("GET", kWebPath + "/logs/history").reply(200, R"({"lines": []})").optional();
    fake_.on("GET", kWebPath + "/events").reply(200, R"({"events": []})").optional();
    fake_.on("GET", kWebPath + "/metrics").reply(200, "{}").optional();
  }

  // env -i drops the test's environment, so the program sees only these variables: its home is the
  // temporary directory and its API address is the fake platform.
  PtyProcess start() {
    return PtyProcess("/usr/bin/env",
                      {"-i", "HOME=" + home_.path(), "PATH=/usr/bin:/bin", "TERM=xterm-256color",
                       "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t", VORNCTL_BINARY, "tui"},
                      120, 40);
  }

  testing::TempDir home_;
  FakePlatform fake_;
};

TEST_F(LiveView, FollowsTheStreamCopiesAndClicksThenQuitsWhileItIsIdle) {
  // Registered before the view starts, so the route is there when "f" asks for the stream.
  testing::Stream& stream = fake_.on("GET", kWebPath + "/logs").stream();
  PtyProcess view = start();
  ASSERT_TRUE(view.waitFor("shop")) << view.output();
  view.type("\r");
  ASSERT_TRUE(view.waitFor("web.example")) << view.output();
  view.type("\r");
  ASSERT_TRUE(view.waitFor("No logs.")) << view.output();
  view.type("f");
  ASSERT_TRUE(view.waitFor("Following live logs")) << view.output();
  ASSERT_TRUE(stream.waitUntilOpened());
  // The second line carries an OSC 52 sequence, which would set the clipboard if it reached the
  // terminal raw.
  stream.write("first live line\n\x1b]52;c;ZXZpbA==\x07second\n");
  ASSERT_TRUE(view.waitFor("second")) << view.output();
  EXPECT_NE(view.output().find("first live line"), std::string::npos);

  view.type("y");
  ASSERT_TRUE(view.waitFor("Copied https://web.example")) << view.output();
  // Only the chosen text reaches the clipboard, never a sequence a log line carried.
  EXPECT_NE(view.output().find("\x1b]52;c;aHR0cHM6Ly93ZWIuZXhhbXBsZQ==\x07"), std::string::npos);
  // The search includes the raw BEL byte, so the sequence printed as escaped text does not match.
  EXPECT_EQ(view.output().find("ZXZpbA==\x07"), std::string::npos);

  // A left click on the second tab, "2 Events", in SGR mouse reports.
  view.type("\x1b[<0;12;3M\x1b[<0;12;3m");
  ASSERT_TRUE(view.waitFor("No events.")) << view.output();

  view.type("q");
  // The stream has not been finished, so a clean exit shows that quitting does not wait for it to
  // end.
  EXPECT_EQ(view.wait(), 0) << view.output();
}

}  // namespace
}  // namespace vorn::cmd
