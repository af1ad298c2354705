/*
 * Feeds chunks to a LineSplitter and compares the pieces it hands to its callback. A line comes as
 * one piece unless it outgrows cutSize, when a start and then its rest are passed on.
 */
#include "base/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using Piece = LineSplitter::Piece;

// Each piece as "line:", "start:" or "rest:" and its text, a run of rest
// pieces joined and a long text shortened to its length and ends.
std::vector<std::string> split(const std::vector<std::string>& chunks) {
  std::vector<std::pair<Piece, std::string>> pieces;
  LineSplitter splitter([&](Piece piece, std::string_view text) {
    // Joined, the rest reads the same however the chunks divide it: "yy" and "y\n" show as one
    // "rest:yyy\n".
    if (piece == Piece::cutRest && !pieces.empty() && pieces.back().first == Piece::cutRest) {
      pieces.back().second += text;
    } else {
      pieces.emplace_back(piece, text);
    }
  });
  for (const std::string& chunk : chunks) splitter.feed(chunk);
  // Without this call a last line that has no line feed, such as "bc", would not be complete.
  splitter.finish();
  std::vector<std::string> shown;
  for (auto& [piece, text] : pieces) {
    // Lengths are in bytes, and the line feed counts.
    if (text.size() > 16)
      text = text.substr(0, 4) + "…" + std::to_string(text.size()) + "…" + text.substr(text.size() - 4);
    shown.push_back((piece == Piece::line ? "line:" : piece == Piece::cutStart ? "start:" : "rest:") + text);
  }
  return shown;
}

// The line feed is not held against the cut size, so a whole line may have size + 1 bytes. With
// size - 1 letters before it, the two-byte "é" would straddle the cut and moves to the rest. Of
// size + 1 stray bytes, size - 3 make the start and four the rest.
TEST(LineSplitter, HoldsNoMoreThanTheCutSizeOfALine) {
  const size_t size = LineSplitter::cutSize;
  const std::string full(size, 'x');
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    std::vector<std::string> pieces;
  } cases[] = {
      {"lines keep their line feeds, a last one without", {"a\r\n\nb", "c"}, {"line:a\r\n", "line:\n", "line:bc"}},
      {"a line of the cut size is whole", {full, "\n"}, {"line:xxxx…" + std::to_string(size + 1) + "…xxx\n"}},
      {"a longer line is cut, its rest passed on to its line feed",
       {full, "yy", "y\nnext\n"},
       {"start:xxxx…" + std::to_string(size) + "…xxxx", "rest:yyy\n", "line:next\n"}},
      {"the start keeps a character whole, the rest begins with it",
       {std::string(size - 1, 'x') + "é\n"},
       {"start:xxxx…" + std::to_string(size - 1) + "…xxxx", "rest:é\n"}},
      {"bytes that are no characters are cut at most three before the size",
       {std::string(size + 1, '\x80')},
       {"start:\x80\x80\x80\x80…" + std::to_string(size - 3) + "…\x80\x80\x80\x80", "rest:\x80\x80\x80\x80"}},
      {"a cut line that never ends ends with the stream",
       {full, "zz"},
       {"start:xxxx…" + std::to_string(size) + "…xxxx", "rest:zz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.chunks), c.pieces);
  }
}

}  // namespace
}  // namespace vorn
