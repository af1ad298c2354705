/*
 * Drives a private tmux server by running the tmux program once per command, each time with the
 * same socket in the object's folder. The constructor's command starts the server and the script;
 * typing, captures and buffer reads are further commands to it, and the destructor ends it. The
 * script draws at its own pace, so the screen waits poll captures until the picture holds still.
 */
#include "support/tmux_terminal.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/context.h"
#include "base/process.h"
#include "support/eventually.h"
#include "support/system_programs.h"

namespace vorn::testing {

namespace {

std::string tmuxProgram() {
  std::optional<std::string> found = systemProgram("tmux");
  if (!found) throw std::runtime_error("tmux is not installed; scripts/install-deps installs it");
  return *found;
}

}  // namespace

TmuxTerminal::TmuxTerminal(const std::vector<std::string>& environment, const std::string& script, Size size)
    : socket_(dir_.file("sock")) {
  // The default mode 0644 is enough, because the script is handed to /bin/sh as an argument and
  // not executed itself.
  std::string scriptPath = dir_.write("script.sh", script);
  // Set in the command list that starts the server, before the session and
  // so before the script can write anything.
  std::vector<std::string> args{"set-option", "-s", "set-clipboard", "on", ";",
                                "new-session", "-d", "-x", std::to_string(size.columns), "-y",
                                std::to_string(size.rows), "-c", dir_.path(), "/usr/bin/env", "-i"};
  // env -i starts from an empty environment. The entries must stand between it and /bin/sh, where
  // env takes them as variables and not as arguments of the script.
  args.insert(args.end(), environment.begin(), environment.end());
  args.insert(args.end(), {"/bin/sh", scriptPath});
  tmux(args);
}

// This body runs before dir_ is destroyed, so the socket is still in place for kill-server. tmux()
// throws when the command fails, and that must not leave a destructor.
TmuxTerminal::~TmuxTerminal() {
  try {
    tmux({"kill-server"});
  } catch (...) {
    // A server whose last pane ended is gone already.
  }
}

// Runs one tmux command and returns its output, or throws with its error text. The options for
// socket and configuration must come before the command name. args must not be empty, since the
// failure message takes its first entry.
std::string TmuxTerminal::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> all{"-S", socket_, "-f", "/dev/null"};
  all.insert(all.end(), args.begin(), args.end());
  process::Result result = process::run(
      Context(), process::Spec{.program = tmuxProgram(),
                               .args = all,
                               .environment = std::vector<std::string>{"PATH=" + std::string(systemPath),
                                                                        "HOME=" + dir_.path(), "TERM=screen"},
                               .nullInput = true,
                               .stdoutMode = process::Output::capture,
                               .stderrMode = process::Output::capture});
  if (!result.success()) throw std::runtime_error("tmux " + args.front() + ": " + result.err);
  return result.out;
}

std::string TmuxTerminal::capture() const { return tmux({"capture-pane", "-p"}); }

std::string TmuxTerminal::captureStyled() const { return tmux({"capture-pane", "-p", "-e"}); }

// Two equal captures in a row show that drawing has paused. Waiting for "B" with the captures "A",
// "AB", "AB" ends at the third: the second holds the text but differs from the one before.
std::string TmuxTerminal::settledScreen(std::string_view text, bool present) const {
  std::string last;
  std::string screen;
  bool settled = eventually([&] {
    // capture() runs before exchange moves the old screen into last, so the next line compares the
    // new capture with the previous one.
    last = std::exchange(screen, capture());
    return screen == last && (screen.find(text) != std::string::npos) == present;
  });
  // EXPECT records the failure without stopping, so the caller still gets the last capture and
  // goes on.
  EXPECT_TRUE(settled) << (present ? "waited for \"" : "waited for the end of \"") << text << "\"; the screen:\n"
                       << screen;
  return screen;
}

std::string TmuxTerminal::waitForScreen(std::string_view text) const { return settledScreen(text, true); }

std::string TmuxTerminal::waitForScreenWithout(std::string_view text) const { return settledScreen(text, false); }

void TmuxTerminal::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxTerminal::type(const std::string& text) const { tmux({"send-keys", "-l", text}); }

std::vector<std::string> TmuxTerminal::buffers() const {
  std::vector<std::string> contents;
  // tmux prints one buffer name per line, and each name is then fetched by a command of its own,
  // which keeps the list's order.
  std::istringstream names(tmux({"list-buffers", "-F", "#{buffer_name}"}));
  for (std::string name; std::getline(names, name);) contents.push_back(tmux({"show-buffer", "-b", name}));
  return contents;
}

std::string TmuxTerminal::paneFormat(const std::string& format) const {
  std::string out = tmux({"display-message", "-p", format});
  // Removes just the line end that tmux adds, so "1\n" becomes "1" and can be compared directly.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace vorn::testing
