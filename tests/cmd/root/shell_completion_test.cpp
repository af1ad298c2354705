#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/cli_runner.h"
#include "support/eventually.h"
#include "support/system_programs.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"

// Completion as a person gets it: vornctl on the search path of a real shell
// in a console, loaded with the lines that "completion SHELL --help" gives,
// and the candidates read off the screen after Tab.
namespace vorn::cmd {
namespace {

using testing::TmuxTerminal;

constexpr const char* kPrompt = "ready> ";
// As the screen shows it, without the blank at the end of the row.
constexpr const char* kPromptShown = "ready>";

struct Shell {
  std::string name;
  std::string start;  // starts it without the user's files, prompting kPrompt
  std::vector<std::string> listKeys;  // what lists the candidates
};

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

// The lines that the command's help indents by a tab: those to type.
std::vector<std::string> loadingLines(const std::string& shell) {
  testing::CliRunner cli;
  auto help = cli.run({"completion", shell, "--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  std::vector<std::string> lines;
  for (const std::string& line : text::split(help.out, "\n")) {
    if (line.starts_with("\t")) lines.push_back(line.substr(1));
  }
  return lines;
}

bool showsWords(const std::string& screen, const std::vector<std::string>& words) {
  std::istringstream in(screen);
  std::vector<std::string> shown{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    return std::find(shown.begin(), shown.end(), word) != shown.end();
  });
}

class ShellCompletion : public ::testing::TestWithParam<Shell> {};

TEST_P(ShellCompletion, LoadedAsItsHelpSaysOffersFlagsCommandsAndFiles) {
  const Shell& shell = GetParam();
  ASSERT_TRUE(testing::systemProgram(shell.name))
      << shell.name << " is not installed; scripts/install-deps installs it";
  std::vector<std::string> loading = loadingLines(shell.name);
  ASSERT_FALSE(loading.empty()) << "completion " << shell.name << " --help gives no line to type";

  testing::TempDir home;
  testing::TempDir bin;
  ASSERT_EQ(symlink(VORNCTL_BINARY, bin.file("vornctl").c_str()), 0);
  TmuxTerminal term({"HOME=" + home.path(), "PATH=" + bin.path() + ":" + testing::systemPath, "TERM=screen",
                     std::string("PS1=") + kPrompt},
                    "exec " + shell.start + "\n", {.columns = 100, .rows = 50});
  term.waitForScreen(kPromptShown);
  for (const std::string& line : loading) {
    term.type(line);
    term.keys({"Enter"});
  }
  // Printed only once every line before it has run.
  term.type("printf '%s-%s\\n' completion loaded");
  term.keys({"Enter"});
  term.waitForScreen("completion-loaded");
  // In the shell's working folder.
  term.dir().write("backup.sql", "");

  struct Case {
    std::string line;
    std::vector<std::string> offered;
  } cases[] = {
      {"vornctl logs web -", {"--follow", "-f", "--help", "-h", "--workspace"}},
      // Among the first rows: fish lists the rest only when asked for more.
      {"vornctl help ", {"accept-invite", "completion", "deployments", "help"}},
      // bash splits the words at "=" and must join them again.
      {"vornctl --org=acme deployments ", {"alerts", "delete", "events"}},
      // The program has no candidates for a local path: the shell's files.
      {"vornctl volumes cp ba", {"backup.sql"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    term.keys({"C-u", "C-l"});
    std::string screen;
    EXPECT_TRUE(testing::eventually([&] { return text::trimSpace(screen = term.capture()) == kPromptShown; }))
        << "the screen, cleared:\n" << screen;
    term.type(c.line);
    term.keys(shell.listKeys);
    EXPECT_TRUE(testing::eventually([&] { return showsWords(screen = term.capture(), c.offered); }))
        << "the screen:\n" << screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletion,
                         ::testing::Values(Shell{"bash", "bash --norc --noprofile -i", {"Tab", "Tab"}},
                                           Shell{"zsh", "zsh -f -i", {"Tab"}},
                                           Shell{"fish",
                                                 "fish --no-config -i -C "
                                                 "'function fish_prompt; printf \"ready> \"; end'",
                                                 {"Tab"}}),
                         [](const ::testing::TestParamInfo<Shell>& info) { return info.param.name; });

}  // namespace
}  // namespace vorn::cmd
