/*
 * Bytes gather in buffer_, and decode takes events off its front one at a time: escape reads what
 * starts with ESC, passing ESC [ sequences on to csi and csiEvent, and character reads the rest.
 * Each of these steps reports the bytes it used; 0 stops the loop, and what is left waits in
 * buffer_ for the next feed. flush decodes with final set, under which each step takes at least
 * one byte, so nothing stays behind. Between the paste marks, bytes bypass the key parsers and
 * gather in paste_.
 */
#include "tui/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace vorn::tui {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// How much of the input one event took; 0 when more bytes are needed.
struct Parsed {
  // A count above 0 without an event drops those bytes silently.
  size_t used = 0;
  std::optional<InputEvent> event;
};

Key named(std::string stroke) { return Key{.stroke = std::move(stroke)}; }
Key typed(std::string text) { return Key{.text = text, .stroke = text}; }

Key controlKey(unsigned char c) {
  switch (c) {
    case '\r':
      return named("enter");
    case '\t':
      return named("tab");
    case 0x7f:
      return named("backspace");
    case 0x00:
      return named("ctrl+@");
    case 0x1c:
      return named("ctrl+\\");
    case 0x1d:
      return named("ctrl+]");
    case 0x1e:
      return named("ctrl+^");
    case 0x1f:
      return named("ctrl+_");
    default:
      // 0x01 to 0x1a map to letters: 0x03 gives 'a' + 3 - 1, so ctrl+c. ESC never gets here, as
      // decode and escape handle it first.
      return named(std::string("ctrl+") + static_cast<char>('a' + c - 1));
  }
}

// Length of the UTF-8 character that starts with c; 0 for a byte that
// cannot start one.
size_t utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) return 2;
  if (c >= 0xe0 && c <= 0xef) return 3;
  if (c >= 0xf0 && c <= 0xf4) return 4;
  // Continuation bytes end here, as do 0xc0 and 0xc1, which could only start overlong forms, and
  // leads past U+10FFFF.
  return 0;
}

bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The modifier prefix of a CSI parameter such as "1;5" (ctrl). Codes start
// at 1, no modifier; a lower one stands for none either.
std::string modifiers(int code) {
  if (code < 1) return "";
  // Code 6 leaves 5, which is 4 for ctrl and 1 for shift: "ctrl+shift+". Higher bits are ignored.
  int bits = code - 1;
  std::string prefix;
  if (bits & 4) prefix += "ctrl+";
  if (bits & 2) prefix += "alt+";
  if (bits & 1) prefix += "shift+";
  return prefix;
}

// Gives one value per field, so the result is never empty and callers may read v[0]. A field that
// is empty, not a number or too large for int counts as 0: "1;5" gives 1 and 5, "" gives a single
// 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> values;
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    int value = 0;
    std::from_chars(params.data() + start, params.data() + end, value);
    values.push_back(value);
    start = end + 1;
  }
  return values;
}

std::optional<InputEvent> sgrMouse(std::string_view params, char final) {
  std::vector<int> v = numbers(params);
  // Terminals count columns and rows from 1; anything else is no report
  // (and would overflow when made 0-based).
  if (v.size() != 3 || v[0] < 0 || v[1] < 1 || v[2] < 1) return std::nullopt;
  const int code = v[0];
  // Code 20 at column 10, row 5 is the left button with ctrl and shift (16 + 4 + 0) at x 9, y 4.
  Mouse ev{.x = v[1] - 1, .y = v[2] - 1, .shift = (code & 4) != 0, .alt = (code & 8) != 0, .ctrl = (code & 16) != 0};
  // The wheel has no release, so its events keep the default press action. Code 65 is 64 + 1,
  // wheelDown.
  if (code & 64) {
    static constexpr std::array wheel{MouseButton::wheelUp, MouseButton::wheelDown, MouseButton::wheelLeft,
                                      MouseButton::wheelRight};
    ev.button = wheel[code & 3];
    return ev;
  }
  static constexpr std::array buttons{MouseButton::left, MouseButton::middle, MouseButton::right, MouseButton::none};
  ev.button = buttons[code & 3];
  // Tested before the final byte, so a report with this bit is motion whichever letter ends it.
  // Code 35 is 32 + 3: motion with no button.
  if (code & 32) {
    ev.action = MouseAction::motion;
  } else if (final == 'm') {
    ev.action = MouseAction::release;
  }
  return ev;
}

// Serves both forms of these keys: ESC [ through csiEvent and ESC O through escape.
std::optional<std::string> cursorName(char final) {
  switch (final) {
    case 'A':
      return "up";
    case 'B':
      return "down";
    case 'C':
      return "right";
    case 'D':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> tildeName(int code) {
  switch (code) {
    case 1:
    case 7:
      return "home";
    case 2:
      return "insert";
    case 3:
      return "delete";
    case 4:
    case 8:
      return "end";
    case 5:
      return "pgup";
    case 6:
      return "pgdown";
    case 15:
      return "f5";
    case 17:
      return "f6";
    case 18:
      return "f7";
    case 19:
      return "f8";
    case 20:
      return "f9";
    case 21:
      return "f10";
    case 23:
      return "f11";
    case 24:
      return "f12";
    default:
      return std::nullopt;
  }
}

std::optional<InputEvent> csiEvent(std::string_view params, char final) {
  if (!params.empty() && params[0] == '<') {
    if (final != 'M' && final != 'm') return std::nullopt;
    return sgrMouse(params.substr(1), final);
  }
  std::vector<int> v = numbers(params);
  // The modifier is the second parameter: "1;5" with A gives ctrl+up, "3;2" with ~ gives
  // shift+delete.
  const std::string prefix = v.size() >= 2 ? modifiers(v[1]) : "";
  if (final == 'Z') return named("shift+tab");
  if (final == '~') {
    if (std::optional<std::string> name = tildeName(v[0])) return named(prefix + *name);
    return std::nullopt;
  }
  if (std::optional<std::string> name = cursorName(final)) return named(prefix + *name);
  return std::nullopt;
}

// ESC [ ...: parameters and intermediates from 0x20 to 0x3f, then one final
// byte from 0x40 to 0x7e.
Parsed csi(std::string_view s) {
  size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3f) ++i;
  if (i >= s.size()) return {};
  // A byte out of range is not used up, so an ESC that interrupts a sequence starts its own: ESC [
  // 1 ESC [ A drops three bytes, then gives up.
  const unsigned char final = s[i];
  if (final < 0x40 || final > 0x7e) return {.used = i};  // broken: dropped up to the odd byte
  // A complete but unknown sequence is used up without an event; otherwise its bytes would be
  // typed as text.
  return {.used = i + 1, .event = csiEvent(s.substr(2, i - 2), static_cast<char>(final))};
}

Key pasted(std::string text) { return Key{.text = std::move(text), .paste = true}; }

// How many bytes at the end of s could begin the paste's end mark.
size_t endMarkBegun(std::string_view s) {
  // The longest match is tried first. The whole mark is left out, as takePaste has already
  // searched for it. Text ending in ESC [ 2 gives 3.
  for (size_t n = std::min(s.size(), kPasteEnd.size() - 1); n > 0; --n) {
    if (kPasteEnd.starts_with(s.substr(s.size() - n))) return n;
  }
  return 0;
}

Parsed escape(std::string_view s, bool final) {
  if (s.size() == 1) return final ? Parsed{1, named("esc")} : Parsed{};
  const char next = s[1];
  if (next == '[') {
    Parsed parsed = csi(s);
    // Only the ESC is taken, so the bytes after it are read again as typed: a flushed ESC [ 1
    // gives esc, "[" and "1".
    if (parsed.used == 0 && final) return {1, named("esc")};
    return parsed;
  }
  if (next == 'O') {
    if (s.size() < 3) return final ? Parsed{1, named("esc")} : Parsed{};
    std::optional<std::string> name = cursorName(s[2]);
    return {3, name ? std::optional<InputEvent>(named(*name)) : std::nullopt};
  }
  if (next == kEsc) return {1, named("esc")};  // the second one starts afresh
  const unsigned char c = next;
  // ESC before 0x01 gives alt+ctrl+a, before a carriage return alt+enter.
  if (c < 0x20 || c == 0x7f) return {2, named("alt+" + controlKey(c).stroke)};
  const size_t length = utf8Length(c);
  if (length == 0) return {1, named("esc")};
  if (s.size() < 1 + length) return final ? Parsed{1, named("esc")} : Parsed{};
  return {1 + length, named("alt+" + std::string(s.substr(1, length)))};
}

Parsed character(std::string_view s, bool final) {
  const unsigned char c = s[0];
  if (c == ' ') return {1, Key{.text = " ", .stroke = "space"}};
  if (c < 0x20 || c == 0x7f) return {1, controlKey(c)};
  const size_t length = utf8Length(c);
  if (length == 0) return {1, std::nullopt};  // no character starts here
  if (s.size() < length) return final ? Parsed{1, std::nullopt} : Parsed{};
  for (size_t i = 1; i < length; ++i) {
    // Drops only the bytes before the odd one, which may itself start a character or a sequence.
    if (!continuation(s[i])) return {i, std::nullopt};
  }
  return {length, typed(std::string(s.substr(0, length)))};
}

}  // namespace

std::vector<InputEvent> InputDecoder::feed(std::string_view bytes) {
  buffer_.append(bytes);
  return decode(false);
}

std::vector<InputEvent> InputDecoder::flush() {
  if (!pasting_) return decode(true);
  // A paste whose end did not come within the quiet time ends here.
  std::vector<InputEvent> events;
  // The buffer can hold the beginning of an end mark that never completed; it counts as pasted
  // text.
  paste_ += std::exchange(buffer_, {});
  endPaste(events);
  return events;
}

std::vector<InputEvent> InputDecoder::decode(bool final) {
  std::vector<InputEvent> events;
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    if (pasting_) {
      rest.remove_prefix(takePaste(rest, events));
      // Still pasting means that all but a possible beginning of the end mark was taken; going on
      // would loop over those bytes for ever.
      if (pasting_) break;
      continue;
    }
    // Must come before escape, where csi would drop the mark as an unknown sequence. A mark cut
    // short fails this test, but csi then asks for more bytes, so it stays buffered whole.
    if (rest.starts_with(kPasteStart)) {
      pasting_ = true;
      rest.remove_prefix(kPasteStart.size());
      continue;
    }
    Parsed parsed = rest[0] == kEsc ? escape(rest, final) : character(rest, final);
    if (parsed.used == 0) break;
    if (parsed.event) events.push_back(std::move(*parsed.event));
    rest.remove_prefix(parsed.used);
  }
  // rest is a view into buffer_, so the used bytes may be erased only after the loop.
  buffer_.erase(0, buffer_.size() - rest.size());
  return events;
}

size_t InputDecoder::takePaste(std::string_view bytes, std::vector<InputEvent>& events) {
  const size_t end = bytes.find(kPasteEnd);
  const size_t interrupt = bytes.find('\x03');
  // npos is the largest size_t, so this one test also covers a missing ctrl+c (false) and a
  // missing end mark (true when ctrl+c is there).
  if (interrupt < end) {
    paste_.append(bytes.substr(0, interrupt));
    endPaste(events);
    events.push_back(controlKey('\x03'));
    return interrupt + 1;
  }
  if (end != std::string_view::npos) {
    paste_.append(bytes.substr(0, end));
    endPaste(events);
    return end + kPasteEnd.size();
  }
  // A possible beginning of the end mark is held back in buffer_, so that a mark split between two
  // reads is still found.
  const size_t used = bytes.size() - endMarkBegun(bytes);
  paste_.append(bytes.substr(0, used));
  while (paste_.size() >= pastePiece) {
    size_t cut = pastePiece;
    while (cut > 0 && continuation(paste_[cut])) --cut;
    events.push_back(pasted(paste_.substr(0, cut)));
    paste_.erase(0, cut);
  }
  return used;
}

void InputDecoder::endPaste(std::vector<InputEvent>& events) {
  pasting_ = false;
  // An empty paste gives no event. The exchange leaves paste_ empty for the next one.
  if (!paste_.empty()) events.push_back(pasted(std::exchange(paste_, {})));
}

}  // namespace vorn::tui
