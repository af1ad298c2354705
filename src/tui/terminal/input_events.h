#pragma once

#include <string>

// What the terminal sends, decoded: key presses, mouse reports and sizes.
namespace vorn::tui {

struct Key {
  std::string text;    // what the key types; empty for named keys and chords
  std::string stroke;  // the keystroke: "enter", "ctrl+c", "shift+tab", "space", "a"
  bool paste = false;  // a bracketed paste, whose whole text is `text`

  // The name every key handler compares: the text unless it is empty or a
  // single space, else the keystroke.
  std::string name() const;
};

enum class MouseButton { none, left, middle, right, wheelUp, wheelDown, wheelLeft, wheelRight };
enum class MouseAction { press, release, motion };

// A mouse report; cells count from 0 at the top left.
struct Mouse {
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::none;
  MouseAction action = MouseAction::press;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

struct WindowSize {
  int width = 0;
  int height = 0;
};

}  // namespace vorn::tui
