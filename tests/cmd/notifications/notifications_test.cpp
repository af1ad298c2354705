/*
 * Checks the commands that list, add, test and delete alert channels. Adding checks its arguments
 * locally and then posts; testing and deleting first fetch the list to turn a name into an id,
 * then act on that id. Error messages name the step that failed, so a failed lookup is told apart
 * from a refused action. Tests that count requests or need other replies build their own fake and
 * runner.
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

// Two channels named ops: the one listed later is the one acted on.
constexpr const char* kChannels = R"({"channels": [
  {"id": "c1", "name": "ops", "kind": "slack", "enabled": true},
  {"id": "c2", "name": "pager", "kind": "webhook", "enabled": true,
   "last_sent_at": "2026-12-07T07:02:08Z", "last_error": "HTTP 500 from\nendpoint"},
  {"id": "c3", "name": "chat", "kind": "teams", "enabled": true, "last_sent_at": "2026-12-07T07:02:08Z"},
  {"id": "c4", "name": "ops", "kind": "discord", "enabled": true}
]})";

class NotificationsCmd : public ::testing::Test {
 protected:
  // Address and token come from environment variables here, so these tests need no stored sign-in.
  NotificationsCmd() { cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t"); }

  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "notifications");
    return cli_.run(args);
  }

  FakePlatform fake_;
  CliRunner cli_;
};

TEST_F(NotificationsCmd, ListShowsTheLastDeliveryOfEachChannel) {
  // An error wins over a time: pager has both and shows as failed, chat has a time alone and shows
  // as ok, and a channel with neither shows a dash. The line feed inside the error text is printed
  // as \n so that it cannot start a new row.
  fake_.on("GET", kChannelsPath).reply(200, kChannels).reply(200, R"({"channels": []})");
  const std::string table =
      "NAME   KIND     LAST DELIVERY\n"
      "ops    slack    -\n"
      "pager  webhook  failed: HTTP 500 from\\nendpoint\n"
      "chat   teams    ok 2026-12-07T07:02:08Z\n"
      "ops    discord  -\n";
  // The alias runs the same commands.
  auto listed = cli_.run({"channels", "list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, table);
  auto none = run({"list"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out,
            "No alert channels; alerts go out by email. Add one with: vornctl notifications add <name> --kind slack "
            "--url <webhook-url>\n");
}

TEST_F(NotificationsCmd, AddRefusesKindsAndAddressesBeforeAnyRequest) {
  struct Case {
    std::string name;
    std::string kind;
    std::string url;
    std::string err;
  } cases[] = {
      {"ops", "Slack", "https://hooks.example/1", "Error: --kind must be slack, teams, discord or webhook\n"},
      {"ops", "email", "https://hooks.example/1", "Error: --kind must be slack, teams, discord or webhook\n"},
      {"ops", "slack", "http://hooks.example/1", "Error: --url must start with https://\n"},
      {"ops", "webhook", "HTTPS://hooks.example/1", "Error: --url must start with https://\n"},
      {"none", "slack", "https://hooks.example/1",
       "Error: a channel cannot be named \"none\": that word means email only\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.kind + " " + c.url);
    auto r = run({"add", c.name, "--kind", c.kind, "--url", c.url});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(fake_.requests().empty());
}

// The key line depends on the reply: webhook brings a signing_key and slack does not. The key is
// not shown again later, so it has to reach standard output, where a redirect or pipe can catch
// it, and standard error must stay empty.
TEST_F(NotificationsCmd, AddShowsTheSigningKeyOnceOnStandardOutput) {
  struct Case {
    std::string kind;
    std::string reply;
    std::string out;
  } cases[] = {
      {"webhook", R"({"id": "c9", "name": "hook", "kind": "webhook", "signing_key": "whsec_0123456789"})",
       "Channel \"hook\" (webhook) added. Check it with: vornctl notifications test hook\n"
       "Signing key (shown only now): whsec_0123456789\n"},
      {"slack", R"({"id": "c9", "name": "hook", "kind": "slack"})",
       "Channel \"hook\" (slack) added. Check it with: vornctl notifications test hook\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    FakePlatform fake;
    // Just the POST route is set up: adding does not read the channel list first.
    fake.on("POST", kChannelsPath).reply(201, c.reply);
    CliRunner cli;
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
    auto r = cli.run({"notifications", "add", "hook", "--kind", c.kind, "--url", "https://hooks.example/1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(json::parse(fake.lastRequest("POST", kChannelsPath).body),
              json({{"name", "hook"}, {"kind", c.kind}, {"url", "https://hooks.example/1"}}));
  }
}

TEST_F(NotificationsCmd, TestAndDeleteActOnTheChannelListedLast) {
  fake_.on("GET", kChannelsPath).reply(200, kChannels);
  // Action routes exist for c4 but not for c1, the other channel named ops, so choosing the first
  // match would fail here.
  fake_.on("POST", kChannelsPath + "/c4/test").reply(204);
  fake_.on("DELETE", kChannelsPath + "/c4").reply(204);
  auto tested = run({"test", "ops"});
  EXPECT_EQ(tested.status, 0) << tested.err;
  EXPECT_EQ(tested.out, "Test message delivered to \"ops\".\n");
  auto deleted = run({"delete", "ops"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "Channel \"ops\" removed.\n");
}

// The request count shows how far each name gets. "Ops" costs one request, the list, and then
// matches nothing because names are compared with case. "none" is refused before any request, as
// it is a reserved word and no lookup could make it valid.
TEST(NotificationsTestAndDelete, RefuseNamesOfNoChannel) {
  const std::string none =
      "Error: \"none\" names no channel: it means email only in alert rules; give a channel name from vornctl "
      "notifications list\n";
  struct Case {
    std::string name;
    std::string err;
    size_t requests;
  } cases[] = {
      {"Ops", "Error: no alert channel named \"Ops\"; see vornctl notifications list\n", 1},
      {"none", none, 0},
  };
  for (const std::string verb : {"test", "delete"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(verb + " " + c.name);
      FakePlatform fake;
      // Optional because the "none" cases must not fetch the list.
      fake.on("GET", kChannelsPath).reply(200, kChannels).optional();
      CliRunner cli;
      cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
      auto r = cli.run({"notifications", verb, c.name});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(fake.requests().size(), c.requests);
    }
  }
}

// The list succeeds on the shared fake, so the refusal comes from the action itself, and each
// message has to name that action.
TEST_F(NotificationsCmd, PlatformRefusalsNameTheStep) {
  const std::string refusal = R"({"error": "only owners and admins can manage channels"})";
  fake_.on("GET", kChannelsPath).reply(200, kChannels);
  fake_.on("POST", kChannelsPath).reply(403, refusal);
  fake_.on("POST", kChannelsPath + "/c3/test").reply(403, refusal);
  fake_.on("DELETE", kChannelsPath + "/c3").reply(403, refusal);
  EXPECT_EQ(run({"add", "x", "--kind", "slack", "--url", "https://hooks.example/1"}).err,
            "Error: add channel: only owners and admins can manage channels\n");
  EXPECT_EQ(run({"test", "chat"}).err, "Error: test channel: only owners and admins can manage channels\n");
  EXPECT_EQ(run({"delete", "chat"}).err, "Error: delete channel: only owners and admins can manage channels\n");

  // A second platform is needed because the list route of the shared one already answers with
  // success. Testing a channel must report the list step here, since it fails before any id is
  // known.
  FakePlatform down;
  down.on("GET", kChannelsPath).reply(500, R"({"error": "database unavailable"})");
  CliRunner cli;
  cli.env("VORN_API_URL", down.url()).env("VORN_TOKEN", "t");
  EXPECT_EQ(cli.run({"notifications", "list"}).err, "Error: list channels: database unavailable\n");
  EXPECT_EQ(cli.run({"notifications", "test", "chat"}).err, "Error: list channels: database unavailable\n");
}

TEST_F(NotificationsCmd, HelpTellsHowWebhooksAreSigned) {
  auto r = run({"--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Both sentences are searched for as one string, so their order and the line break between them
  // count too. Users build their signature check from this text: the timestamp, a dot and the body
  // are what gets signed.
  EXPECT_NE(r.out.find("A webhook is signed: X-Vorn-Signature is sha256=HMAC(key, \"<X-Vorn-Timestamp>.<body>\").\n"
                       "The key is printed once, when the webhook is added.\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace vorn::cmd
