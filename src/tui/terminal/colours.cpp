#include "tui/terminal/colours.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/text.h"

namespace vorn::tui {

namespace {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// The square of the distance. A sequence's figures may be anything up to
// the largest int, far outside 0 to 255: the squares of their differences
// need 64 bits, and their sum 64 bits without sign.
std::uint64_t distance(Rgb a, Rgb b) {
  auto square = [](int x, int y) {
    const std::int64_t d = std::int64_t{x} - y;
    return static_cast<std::uint64_t>(d * d);
  };
  return square(a.r, b.r) + square(a.g, b.g) + square(a.b, b.b);
}

// xterm's 16 basic colours: 8 normal, then 8 bright.
constexpr std::array<Rgb, 16> kBasic{{{0, 0, 0},
                                      {205, 0, 0},
                                      {0, 205, 0},
                                      {205, 205, 0},
                                      {0, 0, 238},
                                      {205, 0, 205},
                                      {0, 205, 205},
                                      {229, 229, 229},
                                      {127, 127, 127},
                                      {255, 0, 0},
                                      {0, 255, 0},
                                      {255, 255, 0},
                                      {92, 92, 255},
                                      {255, 0, 255},
                                      {0, 255, 255},
                                      {255, 255, 255}}};

// The levels of each channel in the palette's 6×6×6 cube (16 to 231).
constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

int nearestLevel(int channel) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - channel) < std::abs(kCubeLevels[best] - channel)) best = i;
  }
  return best;
}

// The nearest of the palette's cube and its 24 greys (232 to 255, 8 to
// 238); the first 16 are left out, as every terminal's theme sets them its
// own way.
int nearest256(Rgb c) {
  const int r = nearestLevel(c.r);
  const int g = nearestLevel(c.g);
  const int b = nearestLevel(c.b);
  const Rgb cube{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
  const std::int64_t average = (std::int64_t{c.r} + c.g + c.b) / 3;  // the sum can pass the largest int
  const int grey = static_cast<int>(std::clamp<std::int64_t>((average - 8 + 5) / 10, 0, 23));
  const int level = 8 + 10 * grey;
  if (distance(Rgb{level, level, level}, c) < distance(cube, c)) return 232 + grey;
  return 16 + 36 * r + 6 * g + b;
}

int nearestBasic(Rgb c) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (distance(kBasic[i], c) < distance(kBasic[best], c)) best = i;
  }
  return best;
}

// The parameters of one colour given as 38;2;r;g;b (foreground) or
// 48;2;r;g;b (background), reduced.
std::vector<std::string> reducedColour(bool background, Rgb c, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::none:
      if (background) return {"7"};
      return {};
    case ColourDepth::basic16: {
      const int i = nearestBasic(c);
      return {std::to_string((background ? 40 : 30) + (i < 8 ? i : 60 + i - 8))};
    }
    case ColourDepth::palette256:
      return {background ? "48" : "38", "5", std::to_string(nearest256(c))};
    case ColourDepth::trueColour:
      break;
  }
  return {background ? "48" : "38", "2", std::to_string(c.r), std::to_string(c.g), std::to_string(c.b)};
}

// The parameters of an SGR sequence with its 24-bit colours reduced;
// colours given otherwise (38;5;n) are kept but at no colour at all.
std::vector<std::string> reducedParameters(const std::vector<std::string>& params, ColourDepth depth) {
  std::vector<std::string> out;
  for (size_t i = 0; i < params.size(); ++i) {
    const bool colour = params[i] == "38" || params[i] == "48";
    if (colour && i + 4 < params.size() && params[i + 1] == "2") {
      std::optional<int> r = text::parseInteger<int>(params[i + 2]);
      std::optional<int> g = text::parseInteger<int>(params[i + 3]);
      std::optional<int> b = text::parseInteger<int>(params[i + 4]);
      if (r && g && b) {
        for (std::string& p : reducedColour(params[i] == "48", Rgb{*r, *g, *b}, depth)) out.push_back(std::move(p));
        i += 4;
        continue;
      }
    }
    if (colour && i + 2 < params.size() && params[i + 1] == "5") {
      if (depth != ColourDepth::none) out.insert(out.end(), params.begin() + i, params.begin() + i + 3);
      i += 2;
      continue;
    }
    out.push_back(params[i]);
  }
  return out;
}

// Length of the SGR sequence (ESC [ digits and semicolons m) at the start
// of text; 0 when none starts there.
size_t sgrLength(std::string_view text) {
  if (!text.starts_with("\x1b[")) return 0;
  for (size_t i = 2; i < text.size(); ++i) {
    if (text[i] == 'm') return i + 1;
    if (!(text::isAsciiDigit(text[i]) || text[i] == ';')) return 0;
  }
  return 0;
}

}  // namespace

std::string reduceColours(std::string_view text, ColourDepth depth) {
  if (depth == ColourDepth::trueColour) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find('\x1b'); at != std::string_view::npos; at = text.find('\x1b', from)) {
    const size_t length = sgrLength(text.substr(at));
    if (length == 0) {
      out.append(text.substr(from, at + 1 - from));
      from = at + 1;
      continue;
    }
    out.append(text.substr(from, at - from));
    from = at + length;
    const std::string_view body = text.substr(at + 2, length - 3);
    // "ESC [ m" alone ends every attribute; it stays as it is.
    if (body.empty()) {
      out.append(text.substr(at, length));
      continue;
    }
    std::vector<std::string> params = reducedParameters(text::split(body, ";"), depth);
    // A sequence left with nothing to set is dropped, never sent empty,
    // which would end every attribute.
    if (!params.empty()) out += "\x1b[" + text::join(params, ";") + "m";
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace vorn::tui
