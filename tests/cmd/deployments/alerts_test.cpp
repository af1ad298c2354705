/*
 * Runs the "deployments alerts" commands through the command line against a fake platform and
 * compares output, exit status and the requests sent. Each case builds its own platform, adds just
 * the routes it expects, runs one or more commands and then inspects what was recorded. Cases that
 * must be refused early are checked by counting requests as well as by the error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/platform_paths.h"
#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::CliRunner;
using testing::FakePlatform;
using testing::RecordedRequest;
using testing::Reply;

const std::string kAlertsPath = "/api/v1/projects/p1/deployments/web/alerts";

// The platform of one case: project "shop" and nothing else until a test adds routes.
struct AlertsPlatform {
  // The project route is optional because some cases are refused before the project name is
  // resolved to p1.
  AlertsPlatform() {
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
    fake.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
  }

  // Puts the command words in front and the project flag behind, so callers pass only what
  // differs, such as {"list", "web"}.
  testing::CliResult alerts(std::vector<std::string> args) {
    args.insert(args.begin(), {"deployments", "alerts"});
    args.insert(args.end(), {"--project", "shop"});
    return cli.run(args);
  }

  // Answers a saved rule as the platform would: what was sent, on unless switched off.
  void saveEchoes() {
    fake.on("PUT", kAlertsPath).respond([](const RecordedRequest& r) {
      json sent = json::parse(r.body);
      // Fields the command left out get defaults here, 0 seconds and enabled, so the confirmation
      // can say "on" although the request never mentioned it.
      json rule = {{"id", "rule-0001"}, {"metric", sent["metric"]}, {"threshold", sent["threshold"]},
                   {"for_seconds", sent.value("for_seconds", 0)}, {"enabled", sent.value("enabled", true)}};
      return Reply{.body = rule.dump()};
    });
  }

  // Reads the body of the latest PUT, so it is meant for use after a set command that got as far
  // as saving.
  json sentRule() { return json::parse(fake.lastRequest("PUT", kAlertsPath).body); }

  FakePlatform fake;
  CliRunner cli;
};

TEST(AlertsSet, RefusesFlagsThatDoNotFitBeforeAnyRequest) {
  // A missing threshold gives the same message as one out of range. NaN and the infinities are
  // caught earlier with a message of their own.
  const std::string cpu = "Error: --threshold for cpu_percent must be between 1 and 100\n";
  const std::string memory = "Error: --threshold for memory_bytes is the number of megabytes and must be above 0\n";
  // Two cases sit at numeric limits. 1e303 megabytes times 1048576 is about 1.05e309, beyond the
  // largest double of about 1.8e308, and 2147483648 seconds is one more than a signed 32-bit
  // integer holds.
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{"--metric", "cpu_percent"}, cpu},
      {{"--metric", "cpu_percent", "--threshold", "0"}, cpu},
      {{"--metric", "cpu_percent", "--threshold", "-5"}, cpu},
      {{"--metric", "cpu_percent", "--threshold", "100.5"}, cpu},
      {{"--metric", "cpu_percent", "--threshold", "nan"}, "Error: --threshold must be a finite number, not nan\n"},
      {{"--metric", "cpu_percent", "--threshold", "inf"}, "Error: --threshold must be a finite number, not inf\n"},
      {{"--metric", "memory_bytes"}, memory},
      {{"--metric", "memory_bytes", "--threshold", "0"}, memory},
      {{"--metric", "memory_bytes", "--threshold", "-inf"}, "Error: --threshold must be a finite number, not -inf\n"},
      {{"--metric", "memory_bytes", "--threshold", "1e303"},
       "Error: --threshold for memory_bytes is too large: 1e+303 megabytes cannot be counted in bytes\n"},
      {{"--metric", "unavailable", "--threshold", "0"},
       "Error: unavailable has no threshold: it fires when no instance is healthy\n"},
      {{"--metric", "CPU_PERCENT", "--threshold", "80"},
       "Error: unknown metric \"CPU_PERCENT\": use cpu_percent, memory_bytes or unavailable\n"},
      {{"--metric", "unavailable", "--for", "-1"}, "Error: --for cannot be negative\n"},
      {{"--metric", "unavailable", "--for", "2147483648"}, "Error: --for cannot be more than 2147483647 seconds\n"},
      // Validation comes before the channels are looked up.
      {{"--metric", "cpu_percent", "--channel", "ops"}, cpu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.flags).dump());
    AlertsPlatform platform;
    std::vector<std::string> args = {"set", "web"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = platform.alerts(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // The platform is new for each case, so an empty record proves that the flags alone caused the
    // refusal.
    EXPECT_TRUE(platform.fake.requests().empty());
  }
}

TEST(AlertsSet, SendsWhatWasGivenAndConfirmsTheSavedRule) {
  // The sent body is compared as a whole, so a flag that was not given must leave its field out:
  // without --off there is no "enabled", while --off=false sends true. The exception is
  // "unavailable", which sends threshold 0 by itself. Megabytes go out as bytes, 400 becoming
  // 419430400, and 0.5 percent is sent exactly though the confirmation shows whole numbers.
  struct Case {
    std::vector<std::string> flags;
    json sent;
    std::string out;
  } cases[] = {
      {{"--metric", "cpu_percent", "--threshold", "80", "--for", "300"},
       {{"metric", "cpu_percent"}, {"threshold", 80}, {"for_seconds", 300}},
       "Alert cpu_percent saved for \"web\" (80 %, on).\n"},
      {{"--metric", "cpu_percent", "--threshold", "100"}, {{"metric", "cpu_percent"}, {"threshold", 100}},
       "Alert cpu_percent saved for \"web\" (100 %, on).\n"},
      {{"--metric", "cpu_percent", "--threshold", "0.5", "--for", "0"},
       {{"metric", "cpu_percent"}, {"threshold", 0.5}, {"for_seconds", 0}},
       "Alert cpu_percent saved for \"web\" (0 %, on).\n"},
      {{"--metric", "memory_bytes", "--threshold", "400"}, {{"metric", "memory_bytes"}, {"threshold", 400 * 1048576}},
       "Alert memory_bytes saved for \"web\" (400 MB, on).\n"},
      {{"--metric", "unavailable", "--for", "2147483647"},
       {{"metric", "unavailable"}, {"threshold", 0}, {"for_seconds", 2147483647}},
       "Alert unavailable saved for \"web\" (-, on).\n"},
      {{"--metric", "unavailable", "--off"}, {{"metric", "unavailable"}, {"threshold", 0}, {"enabled", false}},
       "Alert unavailable saved for \"web\" (-, off).\n"},
      {{"--metric", "unavailable", "--off=false"}, {{"metric", "unavailable"}, {"threshold", 0}, {"enabled", true}},
       "Alert unavailable saved for \"web\" (-, on).\n"},
      // Alone, none means e-mail only and needs no channel list.
      {{"--metric", "unavailable", "--channel", "none"},
       {{"metric", "unavailable"}, {"threshold", 0}, {"channels", json::array()}},
       "Alert unavailable saved for \"web\" (-, on).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.flags).dump());
    AlertsPlatform platform;
    platform.saveEchoes();
    std::vector<std::string> args = {"set", "web"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = platform.alerts(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // JSON numbers compare by value, so an expected 80 also matches 80.0.
    EXPECT_EQ(platform.sentRule(), c.sent);
  }
}

TEST(AlertsSet, NamesChannelsBeforeTheProjectIsLookedUp) {
  // Two channels share the name "ops" and one is really called "none". The expected ids show that
  // the later duplicate wins, c3 over c1, and that "none" next to another name is looked up as a
  // channel, giving c2.
  constexpr const char* kChannels =
      R"({"channels": [{"id": "c1", "name": "ops"}, {"id": "c2", "name": "none"}, {"id": "c3", "name": "ops"}]})";
  struct Case {
    // Names may be joined by a comma or given in repeated flags. Repeats are kept, so "ops" twice
    // sends c3 twice, and case matters, so "Ops" is not found.
    std::vector<std::string> channelFlags;
    json channels;  // null: refused
    std::string err;
  } cases[] = {
      {{"--channel", "ops,none"}, {"c3", "c2"}, ""},
      {{"--channel", "ops", "--channel", "ops"}, {"c3", "c3"}, ""},
      {{"--channel", "Ops"}, nullptr, "Error: no alert channel named \"Ops\"; see vornctl notifications list\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.channelFlags).dump());
    AlertsPlatform platform;
    platform.fake.on("GET", kChannelsPath).reply(200, kChannels);
    // A refused case gets no route for saving, as it must never reach that step.
    if (!c.channels.is_null()) platform.saveEchoes();
    std::vector<std::string> args = {"set", "web", "--metric", "unavailable"};
    args.insert(args.end(), c.channelFlags.begin(), c.channelFlags.end());
    auto r = platform.alerts(args);
    EXPECT_EQ(r.err, c.err);
    if (c.channels.is_null()) {
      // The one request is the channel list; the project has not been looked up yet.
      EXPECT_EQ(platform.fake.requests().size(), 1u);
    } else {
      EXPECT_EQ(platform.sentRule()["channels"], c.channels);
    }
  }
}

TEST(AlertsList, ShowsEachRuleOrSaysThereIsNone) {
  AlertsPlatform platform;
  // The two replies serve the two list commands in order. Ids are cut to their last eight
  // characters. Seconds turn into minutes only when they divide evenly, so 300 shows as 5 min but
  // 90 stays 90 s, and 0 becomes a dash. The escape character in a state is printed as visible
  // text, so it cannot act on the terminal. A metric the command does not know gets a dash for its
  // threshold.
  platform.fake.on("GET", kAlertsPath)
      .reply(200, R"({"alerts": [
        {"id": "alert-00000000cafe0001", "metric": "cpu_percent", "threshold": 80, "for_seconds": 300,
         "enabled": true, "state": "ok"},
        {"id": "a2", "metric": "memory_bytes", "unit": "bytes", "threshold": 419430400, "for_seconds": 90,
         "enabled": false, "state": "fir\u001bing"},
        {"id": "a3", "metric": "unavailable", "threshold": 0, "for_seconds": 0, "enabled": true, "state": ""},
        {"id": "a4", "metric": "disk_bytes", "unit": "percent", "threshold": 5, "for_seconds": 60, "enabled": true}
      ]})")
      .reply(200, R"({"alerts": null})");
  auto listed = platform.alerts({"list", "web"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "ID        METRIC        THRESHOLD  FOR    ENABLED  STATE\n"
            "cafe0001  cpu_percent   80 %       5 min  true     ok\n"
            "a2        memory_bytes  400 MB     90 s   false    fir\\x1bing\n"
            "a3        unavailable   -          -      true     -\n"
            "a4        disk_bytes    -          1 min  true     -\n");
  // A null list is treated like an empty one.
  auto none = platform.alerts({"list", "web"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out,
            "web has no alerts. Add one with: vornctl deployments alerts set web --project shop --metric cpu_percent "
            "--threshold 80\n");
}

TEST(AlertsDelete, FindsTheRuleByTheEndOfItsId) {
  // The last two ids both end in 1234, so that ending is ambiguous, while e1234 fits only the
  // second. Input is lowered before matching, which is why ABCD finds its rule and the error for
  // aBc quotes "abc".
  constexpr const char* kRules = R"({"alerts": [
    {"id": "a1b2c3d4e5f6abcd", "metric": "cpu_percent"},
    {"id": "ffff0000eeee1234", "metric": "memory_bytes"},
    {"id": "9999000011111234", "metric": "unavailable"}
  ]})";
  struct Case {
    std::string given;
    std::string deleted;  // empty: refused
    std::string result;
  } cases[] = {
      {"ABCD", "a1b2c3d4e5f6abcd", "Alert e5f6abcd removed.\n"},
      {"e1234", "ffff0000eeee1234", "Alert eeee1234 removed.\n"},
      {"9999000011111234", "9999000011111234", "Alert 11111234 removed.\n"},
      {"aBc", "", "Error: alert id \"abc\" is too short: give at least 4 characters from the end of it\n"},
      {"1234", "", "Error: 2 alerts end with \"1234\"; give more of the id\n"},
      {"dead", "", "Error: no alert ends with \"dead\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    AlertsPlatform platform;
    platform.fake.on("GET", kAlertsPath).reply(200, kRules);
    // Only the expected id has a delete route, so picking another rule would not produce the
    // expected result.
    if (!c.deleted.empty()) platform.fake.on("DELETE", kAlertsPath + "/" + c.deleted).reply(204);
    auto r = platform.alerts({"delete", "web", c.given});
    // Refusals are reported on the error stream, removals on standard output.
    EXPECT_EQ(c.deleted.empty() ? r.err : r.out, c.result);
    EXPECT_EQ(r.status, c.deleted.empty() ? 1 : 0);
  }
}

TEST(Alerts, PlatformFailuresNameTheStep) {
  // Delete has to list the rules first to find the full id, so a failure there carries the text of
  // the list step.
  struct Case {
    std::vector<std::string> args;
    std::string method;
    std::string err;
  } cases[] = {
      {{"list", "web"}, "GET", "Error: list alerts: deployment not found\n"},
      {{"delete", "web", "abcd"}, "GET", "Error: list alerts: deployment not found\n"},
      {{"set", "web", "--metric", "unavailable"}, "PUT", "Error: save alert: deployment not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    AlertsPlatform platform;
    platform.fake.on(c.method, kAlertsPath).reply(404, R"({"error": "deployment not found"})");
    auto r = platform.alerts(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // Here the listing succeeds and only the removal is denied, so the message names the delete step
  // instead.
  AlertsPlatform platform;
  platform.fake.on("GET", kAlertsPath).reply(200, R"({"alerts": [{"id": "rule-abcd"}]})");
  platform.fake.on("DELETE", kAlertsPath + "/rule-abcd").reply(403, R"({"error": "editor role needed"})");
  EXPECT_EQ(platform.alerts({"delete", "web", "abcd"}).err, "Error: delete alert: editor role needed\n");
}

}  // namespace
}  // namespace vorn::cmd
