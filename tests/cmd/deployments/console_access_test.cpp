/*
 * Drives the console-access command against a fake platform and checks the PATCH body, the printed
 * line, the refusal of other words and the completion list. One registered route serves the whole
 * test, first with 204 and later with 403.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/remote_app.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

class ConsoleAccessCmd : public RemoteApp {};

TEST_F(ConsoleAccessCmd, TurnsAccessOnOrOffAndRefusesOtherWords) {
  auto& route = fake_.on("PATCH", "/api/v1/projects/p1/deployments/web/exec").reply(204);
  for (const char* word : {"on", "off"}) {
    auto result = run({"deployments", "console-access", "web", word});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, fmt::format("Console access for web is {}.\n", word));
    EXPECT_EQ(json::parse(fake_.lastRequest("PATCH", "/api/v1/projects/p1/deployments/web/exec").body),
              json({{"enabled", std::string(word) == "on"}}));
  }
  // Words are matched by case, and the hit count stays at the loop's 2, so "ON" never reached the
  // platform.
  auto refused = run({"deployments", "console-access", "web", "ON"});
  EXPECT_EQ(refused.err, "Error: say on or off, not \"ON\"\n");
  EXPECT_EQ(route.hits(), 2);

  route.reply(403, R"({"error": "editor role needed"})");
  EXPECT_EQ(run({"deployments", "console-access", "web", "on"}).err, "Error: console access: editor role needed\n");

  EXPECT_EQ(cli_.run({"__completeNoDesc", "deployments", "console-access", "web", ""}).out, "on\noff\n:4\n");
}

}  // namespace
}  // namespace vorn::cmd
