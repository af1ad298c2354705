#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace vorn::testing {

// A console of fixed size run by a private tmux server (its own socket, no
// configuration file), with one shell script in it. The test reads the
// screen back and types keys as a person would. Programs in the console may
// set the server's paste buffers with OSC 52, as they would a clipboard.
class TmuxTerminal {
 public:
  struct Size {
    int columns = 100;
    int rows = 30;
  };

  // Runs the script with /bin/sh in the console, with exactly the given
  // environment ("K=V" entries) and the script's folder as working folder.
  TmuxTerminal(const std::vector<std::string>& environment, const std::string& script, Size size);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // The folder the script runs in, for the files it writes.
  const TempDir& dir() const { return dir_; }

  // The visible screen as text, one line per row.
  std::string capture() const;
  // The same with each cell's attributes and colours as the escape
  // sequences that set them.
  std::string captureStyled() const;
  // The screen once two captures in a row agree and it holds the text;
  // fails the test, giving the last capture, after the wait limit.
  std::string waitForScreen(std::string_view text) const;
  // Like waitForScreen, for a screen that no longer holds the text.
  std::string waitForScreenWithout(std::string_view text) const;

  // Keys by tmux's names ("Enter", "Escape", "C-u", "Left") or characters.
  void keys(const std::vector<std::string>& names) const;
  // Text typed as it is, no key names looked up; also raw sequences such as
  // mouse reports.
  void type(const std::string& text) const;
  // The contents of the server's paste buffers, newest first.
  std::vector<std::string> buffers() const;
  // A tmux format such as "#{alternate_on}" expanded for the pane.
  std::string paneFormat(const std::string& format) const;

 private:
  std::string tmux(const std::vector<std::string>& args) const;
  std::string settledScreen(std::string_view text, bool present) const;

  TempDir dir_;
  std::string socket_;
};

}  // namespace vorn::testing
