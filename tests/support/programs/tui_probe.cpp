// Runs the terminal view on the terminal it is started in (the loop test
// starts it in a pseudo-terminal) over an API that knows one project "shop"
// and fails everything else, then says whether the terminal came back as it
// was. Listing the project's apps prints "apps-listed" first, so the test
// can tell that the project was opened. The view's command launcher runs
// /bin/sh with the view's arguments after "-c"; its capture runner throws,
// as a broken one would, on the background task of a data view's load.
// Given a history file, the view saves its history under that file's lock,
// waiting for it as long as the view lets it, and prints "history-saved: "
// and the line saved.

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <stdexcept>

#include "base/error.h"
#include "base/files.h"
#include "tui/loop/run.h"

using namespace vorn;

namespace {

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

[[noreturn]] void offline() { throw Error("offline"); }

void say(const std::string& text) {
  const std::string line = text + "\r\n";
  ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

class OneProject : public tui::API {
 public:
  client::Balance getBalance(const Context&, std::string_view) override { offline(); }
  client::DeploymentMetrics getDeploymentMetrics(const Context&, std::string_view, std::string_view,
                                                 std::string_view) override {
    offline();
  }
  client::DeploymentStatus getDeploymentStatus(const Context&, std::string_view, std::string_view) override {
    offline();
  }
  client::LogHistory getLogHistory(const Context&, std::string_view, std::string_view, std::string_view,
                                   std::string_view, std::string_view, int64_t) override {
    offline();
  }
  client::Org getOrg(const Context&) override { offline(); }
  client::DeploymentEvents listDeploymentEvents(const Context&, std::string_view, std::string_view,
                                                int64_t) override {
    offline();
  }
  std::vector<client::Deployment> listDeployments(const Context&, std::string_view) override {
    say("apps-listed");
    offline();
  }
  std::vector<client::MyOrg> listMyOrgs(const Context&) override { offline(); }
  std::vector<client::Project> listProjects(const Context&) override {
    return {client::Project{.id = "p1", .name = "shop"}};
  }
  client::DeploymentCreated restartDeployment(const Context&, std::string_view, std::string_view) override {
    offline();
  }
  void setExecEnabled(const Context&, std::string_view, std::string_view, client::ExecAccess) override { offline(); }
  std::unique_ptr<tui::ByteStream> streamLogs(const Context&, std::string_view, std::string_view,
                                              client::LogStream) override {
    offline();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: tui_probe SCRIPT [HISTORY]\n";
    return 2;
  }
  const std::string script = argv[1];
  termios before{};
  ::tcgetattr(STDIN_FILENO, &before);
  tui::Options opt;
  opt.run = [script](const std::vector<std::string>& args) {
    std::vector<std::string> shellArgs{"-c", script, "sh"};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return tui::ChildProcess{.program = "/bin/sh", .args = shellArgs};
  };
  opt.capture = [](const Context&, const std::vector<std::string>&) -> tui::Captured {
    throw std::runtime_error("the capture runner broke");
  };
  if (argc == 3) {
    opt.saveHistory = [history = std::string(argv[2])](const Context& ctx, const std::vector<std::string>& entries) {
      try {
        files::Lock lock(history, std::chrono::hours(1), ctx);
        say("history-saved: " + entries.back());
      } catch (const std::exception&) {
        // The view ended first.
      }
    };
  }
  int status = 0;
  try {
    tui::run(std::make_shared<OneProject>(), std::move(opt));
  } catch (const std::exception& e) {
    std::cout << "Error: " << e.what() << "\r\n";
    status = 1;
  }
  termios after{};
  ::tcgetattr(STDIN_FILENO, &after);
  std::cout << (sameMode(before, after) ? "console restored" : "console changed") << "\r\n" << std::flush;
  return status;
}
