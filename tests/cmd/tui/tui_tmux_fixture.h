#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

// The view run as a person runs it: the built vornctl in a real console
// (tmux) against the fake platform, read back from the screen.
namespace vorn::testing {

inline constexpr const char* kApps = "/api/v1/projects/p1/deployments";
inline constexpr const char* kWeb = "/api/v1/projects/p1/deployments/web";

// Whether the shell around the view runs it as a job of its own that it can
// stop and continue.
enum class JobControl { off, on };

// Org "acme" with projects "shop" and "blog"; "shop" holds the apps "web"
// (at web.example, one log line, one event) and "worker".
class ViewInTmux : public ::testing::Test {
 protected:
  ViewInTmux();

  // vornctl with the arguments in a 100x30 console (TERM=screen), in a time
  // zone half an hour off the hour, with a home of its own, the environment's
  // entries added or put in place; once it shows the projects.
  std::unique_ptr<TmuxTerminal> open(const std::vector<std::string>& args, JobControl jobs = JobControl::off,
                                     const std::vector<std::string>& environment = {}) const;
  // The same without waiting for anything.
  std::unique_ptr<TmuxTerminal> launch(const std::vector<std::string>& args, JobControl jobs,
                                       const std::vector<std::string>& environment) const;

  // From the projects screen to the app screen of "web", on its logs.
  static void openWeb(const TmuxTerminal& term);

  // The view has ended with the status and left the console as it found it.
  static void expectConsoleRestored(const TmuxTerminal& term, int status);

  TempDir home_;
  FakePlatform fake_;
};

}  // namespace vorn::testing
