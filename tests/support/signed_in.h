#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::testing {

// The project list most command tests serve: project "shop" with id "p1".
inline constexpr const char* kShopProjects = R"([{"id": "p1", "name": "shop"}])";

// For tests of commands run by a signed-in user: the fake platform, and a
// runner of vornctl that reaches it (VORN_API_URL) with a token from the
// environment (VORN_TOKEN).
class SignedInCommandTest : public ::testing::Test {
 public:
  // The same for a platform and a runner of the test's own, such as a fresh
  // pair for each case of a table.
  static void signIn(CliRunner& cli, const FakePlatform& fake) {
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
  }
  static Route& serveProjects(FakePlatform& fake, const std::string& list = kShopProjects) {
    return fake.on("GET", "/api/v1/projects").reply(200, list);
  }

 protected:
  SignedInCommandTest() { signIn(cli_, fake_); }
  // Before the members of a derived fixture go: its handlers may use them.
  void TearDown() override { fake_.stop(); }

  // The fake's project list, by which commands find a project's id.
  Route& serveProjects(const std::string& list = kShopProjects) { return serveProjects(fake_, list); }

  FakePlatform fake_;
  CliRunner cli_;
};

}  // namespace vorn::testing
