#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/text.h"
#include "cmd/root/root.h"
#include "support/cli_runner.h"
#include "support/fake_platform.h"
#include "support/raw_controls.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::RecordedRequest;
using testing::Reply;

// Typed values that steer a terminal or pass for another text when printed
// raw: an OSC title and a CSI clear screen, a C1 CSI as UTF-8 and a
// direction override; then a raw C1 CSI byte, which is also no UTF-8.
const std::vector<std::string> kHostile = {
    "\x1b]0;pwned\a\x1b[2J\xc2\x9b" "31m\u202eweb",
    "\x9b" "31m\xffweb",
};

// The project file in the working folder of every run, of the app "web".
constexpr const char* kProjectFile = "[app]\nname = \"web\"\n[deploy]\nhealth_path = \"/health\"\n";

// A platform on which the sensible values below name things that exist:
// project, app, team and member are all "web". Anything else is refused
// (reads) or accepted with an empty record (changes).
void serveSensibleReplies(FakePlatform& fake) {
  const std::map<std::string, std::string> lists = {
      {"/api/v1/projects", R"([{"id": "p1", "name": "web"}])"},
      {"/api/v1/projects/p1/deployments", R"([{"app_name": "web", "status": "running"}])"},
      {"/api/v1/projects/p1/deployments/web/status",
       R"({"nomad_status": "running", "healthy": true, "rollout_settled": true})"},
      {"/api/v1/teams", R"({"teams": [{"id": "t1", "name": "web"}]})"},
      {"/api/v1/members", R"([{"principal_id": "web", "email": "ann@example.com", "role": "member"}])"},
      {"/api/v1/orgs/mine", R"({"orgs": [{"id": "o1", "zitadel_id": "z1", "name": "web", "current": true}]})"},
      {"/api/v1/orgs/me", R"({"ID": "o1", "Name": "web"})"},
  };
  for (const auto& [path, body] : lists) fake.on("GET", path).reply(200, body).optional();
  fake.otherwise([](const RecordedRequest& request) {
    if (request.method == "GET") return Reply{.status = 404, .body = R"({"error": "not found"})"};
    return Reply{.status = 200, .body = "{}"};
  });
}

// A value that fits where the use line names a positional argument.
std::string sensibleArgument(const std::string& placeholder) {
  static const std::map<std::string, std::string> values = {
      {"on|off", "on"},          {"<admin|member>", "member"}, {"KEY=VALUE...", "A=1"},
      {"KEY...", "A"},           {"<amount>", "10"},           {"<app>[:<path>]", "web:/data"},
      {"<app>:<path>", "web:/data"}, {"<source>", "web:/data"}, {"<destination>", "copy"},
      {"<email>", "ann@example.com"}, {"[file]", "vorn.toml"},
  };
  auto found = values.find(placeholder);
  return found == values.end() ? "web" : found->second;
}

std::string sensibleFlagValue(const cli::Flag& flag) {
  if (!flag.completions().empty()) return flag.completions().front();
  if (flag.kind() == cli::FlagKind::integer || flag.kind() == cli::FlagKind::number) return "1";
  // A project list names each project with its role.
  if (flag.kind() == cli::FlagKind::list && flag.name() == "project") return "p1:member";
  static const std::map<std::string, std::string> values = {
      {"range", "1h"},    {"role", "member"},   {"email", "ann@example.com"}, {"url", "https://hooks.example/x"},
      {"country", "DE"},  {"kind", "slack"},    {"mode", "allow"},
  };
  auto found = values.find(flag.name());
  return found == values.end() ? "web" : found->second;
}

// The positional arguments the use line names: the words after the command's
// name up to the first flag.
std::vector<std::string> positionalPlaceholders(const cli::Command& cmd) {
  auto words = text::split(cmd.use(), " ");
  std::vector<std::string> placeholders;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i].starts_with("-") || words[i].starts_with("[-") || words[i] == "[flags]") break;
    placeholders.push_back(words[i]);
  }
  return placeholders;
}

struct Slot {
  std::vector<std::string> args;  // the hostile value stands at `at`
  size_t at = 0;
};

bool takesText(const cli::Flag& flag) {
  auto kind = flag.kind();
  return kind == cli::FlagKind::text || kind == cli::FlagKind::list || kind == cli::FlagKind::commaList;
}

// The words that name the command below the root.
std::vector<std::string> commandWords(const cli::Command& cmd) {
  std::vector<std::string> words;
  for (const cli::Command* c = &cmd; c->parent() != nullptr; c = c->parent()) words.insert(words.begin(), c->name());
  return words;
}

// One slot per positional argument and per text flag of the command (those
// of the root count once, on one command), the others given sensible values.
std::vector<Slot> slotsOf(const cli::Command& cmd) {
  const cli::Command& root = cmd.root();
  std::vector<std::string> words = commandWords(cmd);
  std::vector<const cli::Flag*> flags = cmd.ownFlags();
  for (const cli::Flag* flag : cmd.inheritedFlags()) {
    bool rootFlag = root.persistentFlags().find(flag->name()) == flag;
    if (!rootFlag || words == std::vector<std::string>{"projects", "list"}) flags.push_back(flag);
  }
  auto placeholders = positionalPlaceholders(cmd);
  std::vector<std::string> base = words;
  for (const auto& placeholder : placeholders) base.push_back(sensibleArgument(placeholder));
  for (const cli::Flag* flag : flags) {
    if (flag->required() || flag->name() == "project") base.push_back("--" + flag->name() + "=" + sensibleFlagValue(*flag));
  }
  // Commands run in an app take the remote command last.
  std::vector<std::string> tail;
  if (cmd.use().find(" -- <command>") != std::string::npos) tail = {"--", "true"};
  std::vector<Slot> slots;
  auto slotAt = [&](size_t at, std::vector<std::string> flagWords) {
    Slot slot{base, at};
    slot.args.insert(slot.args.end(), flagWords.begin(), flagWords.end());
    slot.args.insert(slot.args.end(), tail.begin(), tail.end());
    slots.push_back(std::move(slot));
  };
  for (size_t i = 0; i < placeholders.size(); ++i) slotAt(words.size() + i, {});
  for (const cli::Flag* flag : flags) {
    if (takesText(*flag)) slotAt(base.size() + 1, {"--" + flag->name(), ""});
  }
  return slots;
}

std::unique_ptr<cli::Command> commandTree() {
  auto root = newRootCmd();
  cli::addDefaultCommands(*root);
  return root;
}

void collectCommands(const cli::Command& cmd, std::vector<std::string>& named) {
  if (cmd.runnable() && cmd.parent() != nullptr && !slotsOf(cmd).empty()) {
    named.push_back(text::join(commandWords(cmd), " "));
  }
  for (const auto& child : cmd.children()) collectCommands(*child, named);
}

// The words of each command that takes a typed value: "deployments env set".
std::vector<std::string> commandsTakingValues() {
  std::vector<std::string> named;
  collectCommands(*commandTree(), named);
  return named;
}

TEST(HostileArgumentSlots, AreFoundAcrossTheTree) {
  auto root = commandTree();
  size_t slots = 0;
  for (const std::string& words : commandsTakingValues()) {
    slots += slotsOf(*root->descendant(text::split(words, " "))).size();
  }
  EXPECT_GT(slots, 100u);
}

// One test for each command, so that CTest runs them side by side.
class HostileArguments : public ::testing::TestWithParam<std::string> {};

// Whatever the command does with a typed value, it never writes the value's
// control bytes to either stream raw.
TEST_P(HostileArguments, NoTypedValueIsWrittenRaw) {
  auto root = commandTree();
  const cli::Command* cmd = root->descendant(text::split(GetParam(), " "));
  ASSERT_NE(cmd, nullptr);
  FakePlatform fake;
  serveSensibleReplies(fake);
  for (const Slot& slot : slotsOf(*cmd)) {
    for (const std::string& hostile : kHostile) {
      auto args = slot.args;
      args[slot.at] = hostile;
      CliRunner cli;
      testing::SignedInCommandTest::signIn(cli, fake);
      cli.home().write("vorn.toml", kProjectFile);
      auto result = cli.run(args);
      for (const auto& [stream, shown] : {std::pair{"output", &result.out}, std::pair{"error", &result.err}}) {
        std::string found = testing::firstRawControl(*shown);
        if (found.empty()) continue;
        ADD_FAILURE() << fmt::format("vornctl {}: {} in standard {}: {}", text::visible(text::join(args, " ")), found,
                                     stream, text::visible(*shown));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, HostileArguments, ::testing::ValuesIn(commandsTakingValues()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
                           return name;
                         });

}  // namespace
}  // namespace vorn::cmd
