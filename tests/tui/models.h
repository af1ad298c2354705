#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "client/time.h"
#include "support/scoped_env.h"
#include "tui/draw/lines.h"
#include "tui/state/model.h"
#include "tui/terminal/cells.h"

// Models and records that the view's tests draw.
namespace vorn::testing {

// A model with the view's defaults, a terminal of the given size and no
// load in flight.
inline tui::Model sizedModel(int width, int height) {
  tui::Model m = tui::newModel(nullptr, tui::Options{});
  m.width = width;
  m.height = height;
  m.loading = false;
  return m;
}

inline client::Project project(std::string name) { return client::Project{.id = "p-" + name, .name = std::move(name)}; }

inline client::Deployment deployment(std::string name, std::string status, std::string hostname = {}) {
  return client::Deployment{.appName = std::move(name),
                            .image = "registry.example/acme/web:1.4",
                            .status = std::move(status),
                            .cpu = 1,
                            .memoryMB = 512,
                            .hostname = std::move(hostname),
                            .minReplicas = 1,
                            .maxReplicas = 3};
}

inline client::LogLine logLine(const std::string& time, std::string alloc, std::string text) {
  return client::LogLine{.time = *client::Time::parse(time), .alloc = std::move(alloc), .text = std::move(text)};
}

// Times drawn in a local zone one hour east of UTC.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TZ", "CET-1");
    ::tzset();
  }

 private:
  // Declared first, so it reads the zone again after env_ has put it back.
  struct ZoneReread {
    ~ZoneReread() { ::tzset(); }
  } reread_;
  ScopedEnv env_;
};

// The lines as the terminal shows them, without their escape sequences.
inline std::vector<std::string> plainLines(const tui::Lines& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(tui::plainText(line));
  return out;
}

}  // namespace vorn::testing
