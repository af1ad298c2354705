/*
 * Provides the fakes for the API and for time that the managed database tests run on. RecordingAPI
 * passes each operation through record() before it touches its own state, so a failing call is
 * logged but changes nothing else. Tests set the replies and failures beforehand and read the
 * recorded calls afterwards. FakeClock supplies a Timing whose sleep advances a stored time
 * instead of waiting.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "managed/api.h"
#include "managed/health_wait.h"

namespace vorn::managed {

// Answers every operation from its own state and records each call as
// "<operation> <argument>"; a call whose record is listed in failures throws
// that text instead.
class RecordingAPI : public API {
 public:
  // One call and the context it ran under.
  struct Call {
    std::string text;
    // Taken at the moment of the call, so a later cancel does not alter it.
    bool contextDone = false;
    std::optional<Context::Clock::time_point> deadline;
  };

  // Creating or deleting through the API does not change this list or the next; a test sets them
  // to what it wants listed.
  client::List<client::Deployment> deployments{std::vector<client::Deployment>{}};
  client::List<client::Volume> volumes{std::vector<client::Volume>{}};
  // Status replies in turn; the last one repeats.
  std::vector<client::DeploymentStatus> statuses{{.nomadStatus = "running", .healthy = true}};
  std::map<std::string, std::string> failures;

  std::vector<Call> calls;
  std::vector<client::CreateDeploymentRequest> createdDeployments;
  // Deleting a secret does not erase it here, so the map shows what was stored during the test.
  std::map<std::string, std::string> secrets;

  std::vector<std::string> callTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : calls) texts.push_back(call.text);
    return texts;
  }

  client::DeploymentCreated createDeployment(const Context& ctx, std::string_view,
                                             const client::CreateDeploymentRequest& request) override {
    record(ctx, "createDeployment " + request.appName);
    createdDeployments.push_back(request);
    return {.appName = request.appName};
  }
  client::Volume createVolume(const Context& ctx, std::string_view,
                              const client::CreateVolumeRequest& request) override {
    record(ctx, "createVolume " + request.name + " " + std::to_string(request.sizeGB));
    // The id is derived from the name, so tests can expect vol-shop-db-data for shop-db-data in
    // advance.
    return {.id = "vol-" + request.name, .name = request.name, .sizeGB = request.sizeGB};
  }
  void deleteDeployment(const Context& ctx, std::string_view, std::string_view app) override {
    record(ctx, "deleteDeployment " + std::string(app));
  }
  void deleteSecret(const Context& ctx, std::string_view, std::string_view key) override {
    record(ctx, "deleteSecret " + std::string(key));
  }
  void deleteVolume(const Context& ctx, std::string_view, std::string_view volumeID) override {
    record(ctx, "deleteVolume " + std::string(volumeID));
  }
  client::DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view, std::string_view app) override {
    record(ctx, "getDeploymentStatus " + std::string(app));
    // With three replies, the first four calls get entries 0, 1, 2 and 2. statuses must not be
    // empty, or size() - 1 wraps around. The turn is shared by all apps.
    size_t turn = std::min(statusCalls_++, statuses.size() - 1);
    return statuses[turn];
  }
  client::List<client::Deployment> listDeployments(const Context& ctx, std::string_view) override {
    record(ctx, "listDeployments");
    return deployments;
  }
  client::List<client::Volume> listVolumes(const Context& ctx, std::string_view) override {
    record(ctx, "listVolumes");
    return volumes;
  }
  void setSecret(const Context& ctx, std::string_view, std::string_view key, std::string_view value) override {
    record(ctx, "setSecret " + std::string(key));
    secrets[std::string(key)] = value;
  }
  client::DeploymentCreated startDeployment(const Context& ctx, std::string_view, std::string_view app) override {
    record(ctx, "startDeployment " + std::string(app));
    return {.appName = std::string(app)};
  }

 private:
  void record(const Context& ctx, std::string text) {
    // Logged before the throw, so tests see the attempt that failed as well.
    calls.push_back({text, ctx.done(), ctx.deadline()});
    if (auto failure = failures.find(text); failure != failures.end()) throw Error(failure->second);
  }

  size_t statusCalls_ = 0;
};

// A clock that moves only when the wait sleeps.
struct FakeClock {
  Context::Clock::time_point now{};
  std::vector<Duration> sleeps;
  std::function<void()> onSleep;  // runs during each sleep

  // The lambdas hold this, so the clock must outlive the Timing and stay where it is.
  Timing timing() {
    return Timing{
        .now = [this] { return now; },
        .sleep =
            [this](const Context& ctx, Duration duration) {
              sleeps.push_back(duration);
              now += duration;
              // Runs after the sleep is logged and before the context is checked, so a cancel made
              // here makes this same sleep return false.
              if (onSleep) onSleep();
              return !ctx.done();
            },
    };
  }
};

}  // namespace vorn::managed
