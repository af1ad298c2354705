/*
 * Runs deployments schedule in its three uses: showing the timetable, changing it and removing it.
 * Showing is a GET, a change is a GET followed by a PUT of the merged timetable, and removal is a
 * lone DELETE. The tests script the replies for one path and compare the printed text with the
 * requests that were made. Three sample timetables, one empty, one paused and one active, serve as
 * starting points, and flag conflicts are expected to stop the command before it sends a request.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

const std::string kSchedulePath = kWebPath + "/schedule";

// An empty timetable is disabled and has no cron expressions either. With expressions present, as
// in kPaused, disabled is shown as paused.
constexpr const char* kNone = R"({"enabled": false, "start_cron": "", "stop_cron": "", "timezone": ""})";
constexpr const char* kPaused =
    R"({"enabled": false, "start_cron": "0 7 * * *", "stop_cron": "0 20 * * *", "timezone": "Europe/Berlin"})";
constexpr const char* kActive =
    R"({"enabled": true, "start_cron": "0 7 * * *", "stop_cron": "0 20 * * *", "timezone": "Europe/Berlin",
        "next_start_at": "2026-12-08T07:00:00+01:00", "next_stop_at": "2026-12-07T20:00:00+01:00"})";

class DeploymentScheduleCmd : public DeploymentsCmd {
 protected:
  testing::CliResult schedule(const std::vector<std::string>& flags) {
    std::vector<std::string> words = {"schedule", "web"};
    words.insert(words.end(), flags.begin(), flags.end());
    return run(words);
  }
};

// The stop line comes before the start line, and a side without a cron expression gets no line. A
// next time is printed when the schedule is enabled and the platform sent one: the paused case
// receives next_stop_at and leaves it out. An empty timezone is shown as UTC.
TEST_F(DeploymentScheduleCmd, ShowsTheTimetableWithNextTimesOnlyWhileActive) {
  struct Case {
    std::vector<std::string> flags;
    std::string reply;
    std::string out;
  } cases[] = {
      {{},
       kNone,
       "web has no schedule. Set one with: vornctl deployments schedule web --project <project> "
       "--stop \"0 20 * * *\" --start \"0 7 * * *\"\n"},
      // Next times as sent, in the platform's offset, not the local zone.
      {{},
       kActive,
       "Schedule of web (active, Europe/Berlin):\n"
       "  stop   0 20 * * *   next: 2026-12-07T20:00:00+01:00\n"
       "  start  0 7 * * *   next: 2026-12-08T07:00:00+01:00\n"},
      {{},
       R"({"enabled": true, "start_cron": "0 7 * * *", "stop_cron": "0 20 * * *", "timezone": "",
           "next_stop_at": "2026-12-07T20:00:00Z"})",
       "Schedule of web (active, UTC):\n"
       "  stop   0 20 * * *   next: 2026-12-07T20:00:00Z\n"
       "  start  0 7 * * *\n"},
      {{},
       R"({"enabled": false, "start_cron": "", "stop_cron": "0 20 * * *", "timezone": "",
           "next_stop_at": "2026-12-07T20:00:00Z"})",
       "Schedule of web (paused, UTC):\n"
       "  stop   0 20 * * *\n"},
      // A value cannot add a line of its own.
      {{},
       R"({"enabled": false, "start_cron": "0 7 * * *\n  stop   never", "stop_cron": "",
           "timezone": "Europe/Berlin\u001b[2J"})",
       "Schedule of web (paused, Europe/Berlin\\x1b[2J):\n"
       "  start  0 7 * * *\\n  stop   never\n"},
      // A switch set to false asks for no change.
      {{"--off=false", "--on=false"},
       kPaused,
       "Schedule of web (paused, Europe/Berlin):\n"
       "  stop   0 20 * * *\n"
       "  start  0 7 * * *\n"},
  };
  auto& route = fake_.on("GET", kSchedulePath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    route.reply(200, c.reply);
    auto r = schedule(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Showing must not write, and that includes the run with both switches set to false.
  EXPECT_TRUE(fake_.requests("PUT", kSchedulePath).empty());
}

// A change reads the timetable, merges the flags given into it and writes
// the whole of it back; the platform's reply is shown.
TEST_F(DeploymentScheduleCmd, ChangeKeepsWhatWasNotGiven) {
  // A non-empty --stop or --start also enables a paused timetable, unless --off is given with it.
  // --timezone alone leaves enabled as it was. An empty value clears its field, and an empty
  // timezone is left out of the body instead of being sent as an empty string.
  struct Case {
    std::string current;
    std::vector<std::string> flags;
    json sent;
  } cases[] = {
      {kNone, {"--stop", "0 20 * * *"}, {{"start_cron", ""}, {"stop_cron", "0 20 * * *"}, {"enabled", true}}},
      {kPaused,
       {"--stop", "0 22 * * *"},
       {{"start_cron", "0 7 * * *"}, {"stop_cron", "0 22 * * *"}, {"timezone", "Europe/Berlin"}, {"enabled", true}}},
      {kPaused,
       {"--start", "0 6 * * 1-5"},
       {{"start_cron", "0 6 * * 1-5"}, {"stop_cron", "0 20 * * *"}, {"timezone", "Europe/Berlin"}, {"enabled", true}}},
      {kPaused,
       {"--timezone", "Asia/Tokyo"},
       {{"start_cron", "0 7 * * *"}, {"stop_cron", "0 20 * * *"}, {"timezone", "Asia/Tokyo"}, {"enabled", false}}},
      {kActive, {"--timezone", ""}, {{"start_cron", "0 7 * * *"}, {"stop_cron", "0 20 * * *"}, {"enabled", true}}},
      {kActive,
       {"--stop", ""},
       {{"start_cron", "0 7 * * *"}, {"stop_cron", ""}, {"timezone", "Europe/Berlin"}, {"enabled", true}}},
      {kActive,
       {"--off"},
       {{"start_cron", "0 7 * * *"}, {"stop_cron", "0 20 * * *"}, {"timezone", "Europe/Berlin"}, {"enabled", false}}},
      {kPaused,
       {"--on", "--off=false"},
       {{"start_cron", "0 7 * * *"}, {"stop_cron", "0 20 * * *"}, {"timezone", "Europe/Berlin"}, {"enabled", true}}},
      {kPaused,
       {"--stop", "0 22 * * *", "--off"},
       {{"start_cron", "0 7 * * *"}, {"stop_cron", "0 22 * * *"}, {"timezone", "Europe/Berlin"}, {"enabled", false}}},
  };
  auto& current = fake_.on("GET", kSchedulePath);
  // The PUT reply is the same for each case, and so is the expected output: a run that sends 0 22
  // * * * still prints the 0 20 * * * of the reply.
  fake_.on("PUT", kSchedulePath).reply(200, kActive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.dump());
    current.reply(200, c.current);
    auto r = schedule(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Schedule of web (active, Europe/Berlin):\n"
              "  stop   0 20 * * *   next: 2026-12-07T20:00:00+01:00\n"
              "  start  0 7 * * *   next: 2026-12-08T07:00:00+01:00\n");
    // Parsing first makes key order and spacing irrelevant, while a surplus key, such as a
    // next_stop_at copied from the reading, would break the match.
    EXPECT_EQ(json::parse(fake_.lastRequest("PUT", kSchedulePath).body), c.sent);
  }
}

TEST_F(DeploymentScheduleCmd, ConflictingFlagsAreRefusedBeforeAnyRequest) {
  const std::string removeConflict = "Error: --remove cannot be combined with other changes\n";
  const std::string onOffConflict = "Error: --on and --off contradict each other\n";
  // The --remove conflict is found first: with --on and --off beside it, it is the one reported.
  // --start with an empty value still counts as a change, because being given is what matters, not
  // the value.
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{"--remove", "--off"}, removeConflict},
      {{"--remove", "--stop", "0 20 * * *"}, removeConflict},
      {{"--remove", "--start", ""}, removeConflict},
      {{"--remove", "--timezone", "UTC"}, removeConflict},
      {{"--remove", "--on", "--off"}, removeConflict},
      {{"--on", "--off"}, onOffConflict},
      {{"--on", "--off", "--stop", "0 20 * * *"}, onOffConflict},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = schedule(c.flags);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The whole log is checked, so not even the project list may have been asked for.
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(DeploymentScheduleCmd, RemoveDeletesTheTimetable) {
  auto& route = fake_.on("DELETE", kSchedulePath).reply(204);
  // --on=false asks for no change and so does not conflict with --remove. The first list spells
  // out its type because the compiler takes the element type of the loop's list from it.
  for (const std::vector<std::string>& flags : {std::vector<std::string>{"--remove"}, {"--remove", "--on=false"}}) {
    auto r = schedule(flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Schedule of \"web\" removed.\n");
  }
  EXPECT_EQ(route.hits(), 2);
}

TEST_F(DeploymentScheduleCmd, FailuresNameTheirStep) {
  const std::string refusal = R"({"error": "no such app"})";
  fake_.on("DELETE", kSchedulePath).reply(404, refusal);
  // The reads of the cases in turn: two refused, then one that the write follows.
  fake_.on("GET", kSchedulePath).reply(404, refusal).reply(404, refusal).reply(200, kNone);
  fake_.on("PUT", kSchedulePath).reply(422, R"({"error": "invalid cron expression"})");
  // The order of the cases matters. --remove sends its DELETE without a read and uses up none of
  // the queued GET replies, and the three runs after it take one each. The command does not judge
  // the cron text itself: every night is sent, and the refusal comes from the platform.
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{"--remove"}, "Error: remove schedule: no such app\n"},
      {{}, "Error: read schedule: no such app\n"},
      {{"--off"}, "Error: read schedule: no such app\n"},
      {{"--stop", "every night"}, "Error: save schedule: invalid cron expression\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = schedule(c.flags);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace vorn::cmd
