#include <fmt/format.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "cmd/platform_paths.h"
#include "support/pty_process.h"
#include "support/signed_in.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

// What the commands below look up before they ask.
class QuestionAtTerminal : public testing::SignedInCommandTest {
 protected:
  QuestionAtTerminal() {
    serveProjects().optional();
    fake_.on("GET", kVolumesPath)
        .reply(200, R"([{"id": "v1", "name": "data", "size_gb": 10, "status": "detached"}])")
        .optional();
    fake_.on("GET", kWebPath + "/revisions")
        .reply(200, R"({"total": 2, "revisions": [{"id": "9f8e7d6c5b4a3210", "image": "web:v2", "current": true},
                                                  {"id": "00aa11bb22cc3210", "image": "web:v1"}]})")
        .optional();
    fake_.on("GET", kDeploymentsPath + "/dev").reply(200, R"({"app_name": "dev", "kind": "sandbox"})").optional();
  }
};

// A question of a command that watches no signals, asked at a terminal whose
// session it leads, as a terminal emulator or a multiplexer runs it: closing
// the window ends the command as a stop, status 1 and the stop's error, and
// not by the hang-up signal, which reaches it while it waits. The interrupt
// key keeps the signal's own action.
TEST_F(QuestionAtTerminal, AHangUpEndsTheCommandAsAStop) {
  testing::TempDir dir;
  const std::string err = dir.file("err");
  const std::string status = err + ".status";  // where the script below puts it
  const char* leader = "exec \"$@\" 2>\"$0\"";
  const char* hangUpIgnored = "trap '' HUP; \"$@\" 2>\"$0\"; echo $? >\"$0.status\"";
  // env's arguments: vornctl in the environment of the runner's, reaching the fake.
  const std::vector<std::string> vornctl = {"-i", "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin",
                                            "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t", VORNCTL_BINARY};
  struct Case {
    std::vector<std::string> words;
    const char* script;
    const char* keys;  // none: the window closes
    int ended;
    const char* error;
  } cases[] = {
      {{"volumes", "destroy", "data", "--project", "shop"}, leader, nullptr, 1, "Error: context canceled\n"},
      {{"deployments", "rollback", "web", "--project", "shop"}, leader, nullptr, 1, "Error: context canceled\n"},
      {{"sandbox", "delete", "dev", "--project", "shop"}, leader, nullptr, 1, "Error: context canceled\n"},
      {{"agents", "kill", "claude-code"}, leader, nullptr, 1, "Error: context canceled\n"},
      {{"volumes", "destroy", "data", "--project", "shop"}, hangUpIgnored, nullptr, 1, "Error: context canceled\n"},
      {{"volumes", "destroy", "data", "--project", "shop"}, leader, "\x03", 128 + SIGINT, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}, {}", c.words[0], c.words[1], c.keys ? "interrupted" : c.script));
    std::filesystem::remove(err);
    std::filesystem::remove(status);
    std::vector<std::string> args = {"-c", c.script, err, "/usr/bin/env"};
    args.insert(args.end(), vornctl.begin(), vornctl.end());
    args.insert(args.end(), c.words.begin(), c.words.end());
    testing::PtyProcess asked("/bin/sh", args, 100, 24);
    ASSERT_TRUE(asked.waitFor("[y/N] ")) << asked.output();
    if (c.keys) {
      asked.type(c.keys);
    } else {
      asked.hangUp();
    }
    std::optional<int> ended = asked.wait();
    ASSERT_TRUE(ended.has_value()) << "still waiting";
    if (auto reported = files::readIfExists(status, 64)) ended = std::stoi(*reported);
    EXPECT_EQ(ended, c.ended) << "129 is an end by the hang-up signal";
    EXPECT_EQ(files::readIfExists(err, 1 << 16).value_or("no file"), c.error);
  }
  for (const auto& request : fake_.requests()) EXPECT_EQ(request.method, "GET") << request.path;
}

}  // namespace
}  // namespace vorn::cmd
