/*
 * Drives the snapshot schedule command against a fake platform and checks its output, exit status
 * and requests. Without a setting the command reads the volume's policy with a GET; with one it
 * sends a PUT holding just what was asked for and prints the policy that comes back. The fixture
 * answers the lookups that turn project "shop" and volume "data" into the ids in the policy's
 * path. Contradictory flags are refused before those lookups, while a value out of range is left
 * to the platform.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

constexpr const char* kPolicy = "/api/v1/projects/p1/volumes/v1/snapshot-policy";
// Also the reply to the PUTs below, whatever they sent. The printed hour 3 and count 10 therefore
// have to come from the reply and not from the flags.
constexpr const char* kDailyAtThree =
    R"({"configured": true, "enabled": true, "hour_utc": 3, "keep": 10, "last_run_at": "2026-03-16T03:00:12Z"})";

class SnapshotScheduleCmd : public testing::SignedInCommandTest {
 protected:
  // Both lookups are optional because the test of contradictory flags expects no request at all.
  SnapshotScheduleCmd() {
    serveProjects().optional();
    fake_.on("GET", "/api/v1/projects/p1/volumes").reply(200, R"([{"id": "v1", "name": "data"}])").optional();
  }

  testing::CliResult schedule(std::vector<std::string> flags, const std::string& volume = "data") {
    std::vector<std::string> args = {"volumes", "snapshots", "schedule", volume, "--project", "shop"};
    args.insert(args.end(), flags.begin(), flags.end());
    return cli_.run(args);
  }
};

TEST_F(SnapshotScheduleCmd, SendsOnlyTheFlagsOnTheCommandLine) {
  fake_.on("PUT", kPolicy).reply(200, kDailyAtThree);
  // A setting other than --off switches the schedule on, so "--at 2" sends enabled true as well.
  // Zero is a value and not an absent flag, hence "hour_utc": 0 is sent. Hour 30 and keep 0 go out
  // unchecked, and "--off=false" does not count as --off.
  struct Case {
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{"--off"}, R"({"enabled": false})"},
      {{"--on"}, R"({"enabled": true})"},
      {{"--at", "2"}, R"({"enabled": true, "hour_utc": 2})"},
      {{"--at", "0"}, R"({"enabled": true, "hour_utc": 0})"},
      {{"--keep", "7"}, R"({"enabled": true, "keep": 7})"},
      {{"--at", "30", "--keep", "0"}, R"({"enabled": true, "hour_utc": 30, "keep": 0})"},
      {{"--on", "--at", "4", "--keep", "3"}, R"({"enabled": true, "hour_utc": 4, "keep": 3})"},
      {{"--off=false", "--at", "5"}, R"({"enabled": true, "hour_utc": 5})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = schedule(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Volume \"data\": a recovery point every day at 03:00 UTC, newest 10 kept.\n"
              "Last automatic run: 2026-03-16T03:00:12Z\n");
    // Compared as parsed JSON, so the order of keys does not matter, but an extra or missing key
    // fails.
    EXPECT_EQ(json::parse(fake_.lastRequest("PUT", kPolicy).body), json::parse(c.body));
  }
}

TEST_F(SnapshotScheduleCmd, OffWithAnotherFlagFailsBeforeAnyRequest) {
  // The order of the flags makes no difference. The volume does not exist either, yet the error is
  // about the flags, which shows that they are checked first.
  const std::vector<std::string> lines[] = {
      {"--off", "--at", "3"}, {"--off", "--keep", "7"}, {"--off", "--on"}, {"--at", "2", "--off=true"}};
  for (const auto& flags : lines) {
    auto r = schedule(flags, "no-such-volume");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: --off cannot be combined with --at, --keep or --on\n");
  }
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(SnapshotScheduleCmd, WithoutFlagsShowsThePolicy) {
  // A policy that is off hides its last error. When the last run failed, the failure line takes
  // the place of the time, with "no reason given" if the platform sent none. The escape character
  // in an error is printed as \x1b so that it cannot act on the terminal, and a time that is no
  // timestamp is shown as it came.
  struct Case {
    std::string policy;
    std::string out;
  } cases[] = {
      {R"({"enabled": false, "hour_utc": 3, "keep": 7, "last_status": "error", "last_error": "disk full",
           "last_run_at": "2026-03-16T03:00:12Z"})",
       "Volume \"data\": automatic snapshots are off.\n"},
      {kDailyAtThree,
       "Volume \"data\": a recovery point every day at 03:00 UTC, newest 10 kept.\n"
       "Last automatic run: 2026-03-16T03:00:12Z\n"},
      {R"({"enabled": true, "hour_utc": 0, "keep": 7})",
       "Volume \"data\": a recovery point every day at 00:00 UTC, newest 7 kept.\n"},
      {R"({"enabled": true, "hour_utc": 23, "keep": 14, "last_status": "error",
           "last_run_at": "2026-03-16T23:00:00Z"})",
       "Volume \"data\": a recovery point every day at 23:00 UTC, newest 14 kept.\n"
       "The last automatic run failed: no reason given (retried shortly).\n"},
      {R"({"enabled": true, "hour_utc": 2, "keep": 7, "last_status": "error", "last_error": "volume busy\u001b[2J"})",
       "Volume \"data\": a recovery point every day at 02:00 UTC, newest 7 kept.\n"
       "The last automatic run failed: volume busy\\x1b[2J (retried shortly).\n"},
      {R"({"enabled": true, "hour_utc": 2, "keep": 7, "last_status": "ok", "last_run_at": "yesterday"})",
       "Volume \"data\": a recovery point every day at 02:00 UTC, newest 7 kept.\n"
       "Last automatic run: yesterday\n"},
  };
  auto& read = fake_.on("GET", kPolicy);
  // The replies are queued in the order of the cases, one for each run below.
  for (const auto& c : cases) read.reply(200, c.policy);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    auto r = schedule({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // A flag set to false asks for no change, so this run reads the policy like one without flags.
  auto notOn = schedule({"--on=false"});
  EXPECT_EQ(notOn.status, 0) << notOn.err;
  EXPECT_TRUE(fake_.requests("PUT", kPolicy).empty());
}

TEST_F(SnapshotScheduleCmd, FailuresNameTheStep) {
  fake_.on("GET", kPolicy).reply(500, R"({"error": "scheduler down"})");
  fake_.on("PUT", kPolicy).reply(400, R"({"error": "hour_utc must be 0-23"})");
  EXPECT_EQ(schedule({}).err, "Error: read schedule: scheduler down\n");
  // Hour 24 is sent on, and the refusal is the platform's own text behind the name of the step.
  EXPECT_EQ(schedule({"--at", "24"}).err, "Error: save schedule: hour_utc must be 0-23\n");
  EXPECT_EQ(schedule({"--on"}, "logs").err, "Error: volume \"logs\" not found in project \"shop\"\n");
}

}  // namespace
}  // namespace vorn::cmd
