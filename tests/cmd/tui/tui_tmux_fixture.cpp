#include "cmd/tui/tui_tmux_fixture.h"

#include "support/system_programs.h"

namespace vorn::testing {

namespace {

// The console's mode before and after the view, and the view's exit status,
// kept by the shell around it; the shell then waits, so that the pane and
// its modes can still be read. Under job control the shell also keeps the
// mode it finds when the view stops, says so and continues the view with
// fg after a line of input.
std::string scriptAround(const std::vector<std::string>& args, JobControl jobs) {
  std::string command = std::string("'") + VORNCTL_BINARY + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  const std::string stopped = jobs == JobControl::on ? "if [ \"$status\" -gt 128 ]; then\n"
                                                       "  stty -g > during\n"
                                                       "  echo 'view stopped'\n"
                                                       "  read _\n"
                                                       "  fg > /dev/null\n"
                                                       "  status=$?\n"
                                                       "fi\n"
                                                     : "";
  return std::string(jobs == JobControl::on ? "set -m\n" : "") +
         "stty -g > before\n"
         "/bin/sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + command + "\n"
         "status=$?\n" + stopped +
         "stty -g > after\n"
         "echo \"view ended: $status\"\n"
         "read _\n";
}

}  // namespace

// Optional all: a view that never opens asks for nothing.
ViewInTmux::ViewInTmux() {
  fake_.on("GET", "/api/v1/orgs/me").reply(200, R"({"ID": "o1", "Name": "acme"})").optional();
  fake_.on("GET", "/api/v1/orgs/o1/balance").reply(200, R"({"balance_micro_eur": 12500000})").optional();
  fake_.on("GET", "/api/v1/projects")
      .reply(200, R"([{"id": "p1", "name": "shop"}, {"id": "p2", "name": "blog"}])")
      .optional();
  fake_.on("GET", kApps)
      .reply(200, R"([{"id": "d1", "project_id": "p1", "app_name": "web", "status": "running",
                       "image": "nginx:1", "hostname": "web.example", "created_at": "2026-12-01T10:00:00Z"},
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

std::unique_ptr<TmuxTerminal> ViewInTmux::open(const std::vector<std::string>& args, JobControl jobs,
                                               const std::vector<std::string>& environment) const {
  auto term = launch(args, jobs, environment);
  term->waitForScreen("› shop");
  return term;
}

std::unique_ptr<TmuxTerminal> ViewInTmux::launch(const std::vector<std::string>& args, JobControl jobs,
                                                 const std::vector<std::string>& environment) const {
  // Later entries win: env sets them in turn.
  std::vector<std::string> env{"HOME=" + home_.path(), "PATH=" + std::string(systemPath), "TERM=screen",
                               "TZ=XST-5:30", "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t"};
  env.insert(env.end(), environment.begin(), environment.end());
  return std::make_unique<TmuxTerminal>(env, scriptAround(args, jobs), TmuxTerminal::Size{100, 30});
}

void ViewInTmux::openWeb(const TmuxTerminal& term) {
  term.keys({"Enter"});
  term.waitForScreen("› web");
  term.keys({"Enter"});
  term.waitForScreen("15:30:00 hello from web");
}

void ViewInTmux::expectConsoleRestored(const TmuxTerminal& term, int status) {
  term.waitForScreen("view ended: " + std::to_string(status));
  EXPECT_EQ(term.paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "0 0 1");
  EXPECT_EQ(term.dir().read("after"), term.dir().read("before")) << "stty -g after the view";
}

}  // namespace vorn::testing
