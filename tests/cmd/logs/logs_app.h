#pragma once

// The platform for the logs tests: project "shop" with its app "web".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {

inline const std::string kLogsPath = "/api/v1/projects/p1/deployments/web/logs";
inline const std::string kHistoryPath = kLogsPath + "/history";

class LogsApp : public ::testing::Test {
 protected:
  LogsApp() {
    // Half an hour off UTC, so that times show the conversion in the minutes.
    cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t").env("TZ", "XST-5:30");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
  }

  // "logs web --project shop" and the flags.
  static std::vector<std::string> logsArgs(const std::vector<std::string>& flags) {
    std::vector<std::string> args = {"logs", "web", "--project", "shop"};
    args.insert(args.end(), flags.begin(), flags.end());
    return args;
  }

  testing::CliResult run(const std::vector<std::string>& flags) const { return cli_.run(logsArgs(flags)); }

  // The request targets the fake received, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> found;
    for (const auto& request : fake_.requests()) found.push_back(request.target);
    return found;
  }

  testing::FakePlatform fake_;
  testing::CliRunner cli_;
};

}  // namespace vorn::cmd
