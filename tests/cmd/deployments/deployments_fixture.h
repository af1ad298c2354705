#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/platform_paths.h"
#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {

// The fake platform with the project "shop", and vornctl pointed at it in a
// time zone three hours ahead of UTC, so that a time shown unconverted and
// one shown in local time differ.
class DeploymentsCmd : public ::testing::Test {
 protected:
  DeploymentsCmd() {
    cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t").env("TZ", "XST-3");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
  }

  // vornctl deployments with the words and --project shop.
  testing::CliResult run(std::vector<std::string> words, const std::string& input = "") {
    words.insert(words.begin(), "deployments");
    words.insert(words.end(), {"--project", "shop"});
    return cli_.run(words, input);
  }

  testing::FakePlatform fake_;
  testing::CliRunner cli_;
};

}  // namespace vorn::cmd
