#pragma once

#include <string>

// What the view asks of the desktop around the terminal.
namespace vorn::cmd {

// Starts xdg-open on the address without waiting for it. Throws when it
// cannot be started.
void launchBrowser(const std::string& url);

// The OSC 52 sequence that puts the text on the system clipboard, wrapped
// for GNU screen's pass-through when the terminal type says screen.
std::string clipboardSequence(const std::string& text, const std::string& term);

// Writes the clipboard sequence to standard output; never fails.
void copyText(const std::string& text);

}  // namespace vorn::cmd
