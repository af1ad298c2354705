// The view run as a person runs it: the built vornctl in a real console
// (tmux) against the fake platform, read back from the screen.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/system_programs.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

namespace vorn::testing {
namespace {

constexpr const char* kApps = "/api/v1/projects/p1/deployments";
constexpr const char* kWeb = "/api/v1/projects/p1/deployments/web";
constexpr const char* kRestart = "/api/v1/projects/p1/deployments/web/restart";

// The console's mode before and after the view, and the view's exit status,
// kept by the shell around it; the shell then waits, so that the pane and
// its modes can still be read.
std::string scriptAround(const std::vector<std::string>& args) {
  std::string command = std::string("'") + VORNCTL_BINARY + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  return "stty -g > before\n"
         "/bin/sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + command + "\n"
         "status=$?\n"
         "stty -g > after\n"
         "echo \"view ended: $status\"\n"
         "read _\n";
}

class TuiInTmux : public ::testing::Test {
 protected:
  TuiInTmux() {
    fake_.on("GET", "/api/v1/orgs/me").reply(200, R"({"ID": "o1", "Name": "acme"})");
    fake_.on("GET", "/api/v1/orgs/o1/balance").reply(200, R"({"balance_micro_eur": 12500000})").optional();
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}, {"id": "p2", "name": "blog"}])");
    fake_.on("GET", kApps)
        .reply(200, R"([{"id": "d1", "project_id": "p1", "app_name": "web", "status": "running",
                         "image": "nginx:1", "created_at": "2026-12-01T10:00:00Z"},
                        {"id": "d2", "project_id": "p1", "app_name": "worker", "status": "stopped",
                         "created_at": "2026-12-01T10:00:00Z"}])")
        .optional();
    fake_.on("GET", std::string(kWeb) + "/status").reply(200, R"({"nomad_status": "running", "healthy": true})")
        .optional();
    fake_.on("GET", std::string(kWeb) + "/logs/history")
        .reply(200, R"({"lines": [{"time": "2026-12-01T10:00:00Z", "stream": "stdout", "line": "hello from web"}]})")
        .optional();
    fake_.on("GET", std::string(kWeb) + "/events")
        .reply(200, R"({"events": [{"id": "e1", "action": "scale", "outcome": "succeeded",
                                    "created_at": "2026-12-01T09:00:00Z"}], "total": 1})")
        .optional();
    fake_.on("GET", std::string(kWeb) + "/metrics").reply(200, R"({"range": "1h", "series": []})").optional();
  }

  // vornctl with the arguments in a 100x30 console, in a time zone half an
  // hour off the hour, with a home of its own.
  std::unique_ptr<TmuxTerminal> open(const std::vector<std::string>& args) {
    std::vector<std::string> env{"HOME=" + home_.path(), "PATH=" + std::string(systemPath), "TERM=screen",
                                 "TZ=XST-5:30", "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t"};
    auto term = std::make_unique<TmuxTerminal>(env, scriptAround(args), TmuxTerminal::Size{100, 30});
    term->waitForScreen("› shop");
    return term;
  }

  // From the projects screen to the app screen of "web", on its logs.
  static void openWeb(const TmuxTerminal& term) {
    term.keys({"Enter"});
    term.waitForScreen("› web");
    term.keys({"Enter"});
    term.waitForScreen("15:30:00 hello from web");
  }

  // The view has ended with the status and left the console as it found it.
  static void expectConsoleRestored(const TmuxTerminal& term, int status) {
    term.waitForScreen("view ended: " + std::to_string(status));
    EXPECT_EQ(term.paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "0 0 1");
    EXPECT_EQ(term.dir().read("after"), term.dir().read("before")) << "stty -g after the view";
  }

  TempDir home_;
  FakePlatform fake_;
};

TEST_F(TuiInTmux, OpensInAConsoleAndQuitsWithTheConsoleRestored) {
  const std::vector<std::vector<std::string>> starts{{"tui"}, {}};
  for (const std::vector<std::string>& args : starts) {
    SCOPED_TRACE(args.empty() ? "vornctl" : "vornctl tui");
    auto term = open(args);
    std::string screen = term->waitForScreen("acme");
    EXPECT_NE(screen.find("1 Projects"), std::string::npos) << screen;
    EXPECT_NE(screen.find("  blog"), std::string::npos) << screen;
    EXPECT_EQ(term->paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "1 1 0");
    term->keys({"q"});
    expectConsoleRestored(*term, 0);
  }
}

TEST_F(TuiInTmux, TerminationRestoresTheConsole) {
  auto term = open({"tui"});
  std::string pid = term->dir().read("pid");
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0) << pid;
  expectConsoleRestored(*term, 1);
  EXPECT_NE(term->capture().find("Error: view ended by signal: Terminated"), std::string::npos) << term->capture();
}

TEST_F(TuiInTmux, BrowsesProjectsAppsAndTabs) {
  auto term = open({"tui"});
  term->keys({"Enter"});
  std::string apps = term->waitForScreen("› web");
  EXPECT_NE(apps.find("  worker"), std::string::npos) << apps;
  EXPECT_NE(apps.find("› shop"), std::string::npos) << "the place in the header: " << apps;
  term->keys({"Escape"});
  term->waitForScreen("  blog");
  openWeb(*term);

  struct Step {
    std::string key;
    std::string shows;
  };
  const std::string event = "2026-12-01 14:30:00  ";
  const std::vector<Step> tabs{{"2", event}, {"Tab", "No metrics."}, {"Left", event}, {"1", "hello from web"}};
  for (const Step& step : tabs) {
    SCOPED_TRACE(step.key);
    term->keys({step.key});
    term->waitForScreen(step.shows);
  }
  // Back on the list before the next key, which would else follow the
  // escape closely enough to read as alt+q.
  term->keys({"Escape"});
  term->waitForScreen("  worker");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, RestartsAfterLowerYOnly) {
  fake_.on("POST", kRestart).reply(201, R"({"id": "d3", "app_name": "web"})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"R"});
  term->waitForScreen("Restart web? (y/n)");
  term->keys({"Y"});
  term->waitForScreen("Cancelled");
  term->keys({"R"});
  term->waitForScreen("Restart web? (y/n)");
  term->keys({"y"});
  term->waitForScreen("Restart requested");
  // Both answers went in order, so one restart means "Y" sent none.
  EXPECT_EQ(fake_.requests("POST", kRestart).size(), 1u);
}

TEST_F(TuiInTmux, RunsAPaletteCommandForTheOpenApp) {
  fake_.on("GET", kWeb).reply(200, R"({"id": "d1", "project_id": "p1", "app_name": "web", "status": "running"})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({":"});
  term->waitForScreen("Commands  :");
  term->type("deployments get");
  term->waitForScreen("› deployments get ");
  term->keys({"Enter"});
  term->waitForScreen("vornctl deployments get web --project shop");
  term->keys({"Enter"});
  std::string child = term->waitForScreen("[exit 0] press enter to return");
  EXPECT_NE(child.find("App:       web"), std::string::npos) << child;
  term->keys({"Enter"});
  term->waitForScreen("15:30:00 hello from web");
  EXPECT_EQ(home_.read(".config/vornctl/tui-history"), "deployments get web --project shop\n");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, EditsALineBeforeRunningIt) {
  fake_.on("GET", kWeb).reply(200, R"({"id": "d1", "project_id": "p1", "app_name": "web", "status": "running"})");
  auto term = open({"tui"});
  term->keys({"!"});
  term->waitForScreen("Run  type to replace");
  term->type("deployments get b --project shop");
  term->waitForScreen("vornctl deployments get b --project shop");
  // The caret back before " --project shop", the "b" replaced by "web".
  std::vector<std::string> left(15, "Left");
  term->keys(left);
  term->keys({"BSpace"});
  term->type("web");
  term->waitForScreen("vornctl deployments get web --project shop");
  term->keys({"Enter"});
  term->waitForScreen("[exit 0] press enter to return");
  EXPECT_EQ(fake_.requests("GET", kWeb).size(), 1u);
  term->keys({"Enter"});
  term->waitForScreen("› shop");
}

// Steps taken on a data tab of the apps screen of "shop", and the requests
// other than reads that the platform saw by the time the view ended.
TEST_F(TuiInTmux, ViewActionsSendTheSelectedRowsRequest) {
  fake_.on("GET", "/api/v1/projects/p1/secrets")
      .reply(200, R"([{"id": "s1", "key": "DATABASE_URL"}, {"id": "s2", "key": "TOKEN"}])")
      .optional();
  fake_.on("GET", "/api/v1/projects/p1/volumes")
      .reply(200, R"([{"id": "v1", "name": "data", "size_gb": 10, "status": "attached"},
                      {"id": "v2", "name": "my data", "size_gb": 5, "status": "detached"}])")
      .optional();
  fake_.on("DELETE", "/api/v1/projects/p1/secrets/TOKEN").reply(204).optional();
  fake_.on("POST", "/api/v1/projects/p1/volumes/v2/resize").reply(204).optional();

  struct Step {
    std::vector<std::string> keys;
    std::string typed;
    std::string shows;
  };
  const std::string deleteToken = "Run vornctl secrets delete TOKEN --project shop? (y/n)";
  // From the end of the line back between the two blanks after "--size".
  const std::vector<std::string> toSize(16, "Left");
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases{
      {"confirmed delete",
       {{{"3"}, "", "› DATABASE_URL"},
        {{"Down"}, "", "› TOKEN"},
        {{"d"}, "", deleteToken},
        {{"y"}, "", "[exit 0] press enter to return"},
        {{"Enter"}, "", "› TOKEN"}},
       {"DELETE /api/v1/projects/p1/secrets/TOKEN "}},
      {"refused delete",
       {{{"3"}, "", "› DATABASE_URL"}, {{"Down"}, "", "› TOKEN"}, {{"d"}, "", deleteToken}, {{"n"}, "", "Cancelled"}},
       {}},
      // The name with a blank goes into the line quoted and comes back out
      // of it as the one argument it is.
      {"edited resize",
       {{{"4"}, "", "› data"},
        {{"Down"}, "", "› my data"},
        {{"u"}, "", "vornctl volumes resize 'my data' --size  --project shop"},
        {toSize, "20", "vornctl volumes resize 'my data' --size 20 --project shop"},
        {{"Enter"}, "", "[exit 0] press enter to return"},
        {{"Enter"}, "", "› my data"}},
       {R"(POST /api/v1/projects/p1/volumes/v2/resize {"size_gb":20})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = fake_.requests().size();
    auto term = open({"tui"});
    term->keys({"Enter"});
    term->waitForScreen("› web");
    for (const Step& step : c.steps) {
      if (!step.keys.empty()) term->keys(step.keys);
      if (!step.typed.empty()) term->type(step.typed);
      term->waitForScreen(step.shows);
    }
    term->keys({"q"});
    expectConsoleRestored(*term, 0);
    std::vector<std::string> sent;
    std::vector<RecordedRequest> all = fake_.requests();
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i].method != "GET") sent.push_back(all[i].method + " " + all[i].target + " " + all[i].body);
    }
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
}  // namespace vorn::testing
