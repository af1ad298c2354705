/*
 * Feeds raw terminal bytes to an InputDecoder and compares the events that come out, each turned
 * into a word by describe. The decoder keeps state between calls: feed returns the events that are
 * complete, waiting tells that a started sequence is held back, pasting that a paste is open, and
 * flush stands for the quiet time that settles what is held. The tests therefore depend on the
 * order of feed and flush on one decoder, while the case tables take a new decoder for each case.
 */
#include "tui/terminal/input_decoder.h"

#include <gtest/gtest.h>

namespace vorn::tui {
namespace {

// Each event as one word: a key's name, "paste:<text>", or a mouse report
// "mouse:<button>,<action>,<x>,<y>[,mods]".
std::string describe(const InputEvent& event) {
  if (const Key* k = std::get_if<Key>(&event)) return k->paste ? "paste:" + k->text : k->name();
  // An event that is no Key must be a Mouse; std::get throws for anything else, which fails the
  // test.
  const Mouse& m = std::get<Mouse>(event);
  // The enum values index this table and the next, so the words must stand in the order of the
  // enumerators.
  static const char* buttons[] = {"none", "left", "middle", "right", "wheelup", "wheeldown", "wheelleft", "wheelright"};
  static const char* actions[] = {"press", "release", "motion"};
  std::string text = std::string("mouse:") + buttons[static_cast<int>(m.button)] + "," +
                     actions[static_cast<int>(m.action)] + "," + std::to_string(m.x) + "," + std::to_string(m.y);
  if (m.shift) text += ",shift";
  if (m.alt) text += ",alt";
  if (m.ctrl) text += ",ctrl";
  return text;
}

std::vector<std::string> describeAll(const std::vector<InputEvent>& events) {
  std::vector<std::string> words;
  for (const InputEvent& e : events) words.push_back(describe(e));
  return words;
}

TEST(InputDecoder, BytesToKeys) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  // A modifier code is one more than its bits, with shift 1, alt 2 and ctrl 4: in 1;5C the 5 gives
  // 4, so ctrl+right. Some literals are split in two because a hex escape would otherwise take the
  // letter a after it as another digit.
  const std::vector<Case> cases{
      {"aZ!", {"a", "Z", "!"}},
      {" ", {"space"}},
      {"\r\t\x7f", {"enter", "tab", "backspace"}},
      {"\x03\x01\x08", {"ctrl+c", "ctrl+a", "ctrl+h"}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {"up", "down", "right", "left"}},
      {"\x1bOA\x1bOD", {"up", "left"}},
      {"\x1b[5~\x1b[6~\x1b[3~\x1b[H\x1b[4~", {"pgup", "pgdown", "delete", "home", "end"}},
      {"\x1b[Z", {"shift+tab"}},
      {"\x1b[1;5C\x1b[1;2A\x1b[1;3D", {"ctrl+right", "shift+up", "alt+left"}},
      {"\x1b[1;0C\x1b[1;-2147483648A", {"right", "up"}},  // no terminal sends a modifier code below 1
      {"\x1b" "a\x1b\x7f", {"alt+a", "alt+backspace"}},
      {"é€😀", {"é", "€", "😀"}},
      {"\xff" "a\x80", {"a"}},  // bytes that start no character are dropped
      {"\x1b[99X" "b", {"b"}},  // an unknown sequence is dropped whole
      {"\x1b[?1;2c", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    InputDecoder decoder;
    EXPECT_EQ(describeAll(decoder.feed(c.bytes)), c.keys);
    // Nothing may be held back after a whole sequence, even a dropped one, or it would swallow the
    // next key.
    EXPECT_FALSE(decoder.waiting());
  }
}

TEST(InputDecoder, SgrMouseReports) {
  struct Case {
    std::string bytes;
    std::string event;
  };
  // The first number holds button and modifiers together: 20 is 16 for ctrl plus 4 for shift plus
  // button 0, the left one. 32 marks motion and 64 the wheel. Positions count from 1 on the wire
  // and from 0 in the event, so 10;5 becomes 9,4.
  const std::vector<Case> cases{
      {"\x1b[<0;10;5M", "mouse:left,press,9,4"},
      {"\x1b[<0;10;5m", "mouse:left,release,9,4"},
      {"\x1b[<2;1;1M", "mouse:right,press,0,0"},
      {"\x1b[<32;3;4M", "mouse:left,motion,2,3"},
      {"\x1b[<35;3;4M", "mouse:none,motion,2,3"},
      {"\x1b[<64;7;8M", "mouse:wheelup,press,6,7"},
      {"\x1b[<65;7;8M", "mouse:wheeldown,press,6,7"},
      {"\x1b[<20;120;300M", "mouse:left,press,119,299,shift,ctrl"},
      // No terminal sends these; they give no event.
      {"\x1b[<0;-2147483648;5M", ""},
      {"\x1b[<0;3;0M", ""},
      {"\x1b[<-1;3;4M", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    InputDecoder decoder;
    std::vector<std::string> expected;
    // An empty event in the table means that no event is expected, not an event with an empty
    // name.
    if (!c.event.empty()) expected.push_back(c.event);
    EXPECT_EQ(describeAll(decoder.feed(c.bytes)), expected);
  }
}

TEST(InputDecoder, SequencesSplitAcrossReadsWaitForTheirRest) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.feed("x\x1b[<0;1").size() == 1);
  EXPECT_TRUE(decoder.waiting());
  // The cut falls inside a number: 1 and 2 join to column 12, which is 11 counted from 0.
  EXPECT_EQ(describeAll(decoder.feed("2;3M")), std::vector<std::string>{"mouse:left,press,11,2"});
  // The first of the two bytes of é; it gives no event until the second arrives.
  EXPECT_TRUE(decoder.feed("\xc3").empty());
  EXPECT_EQ(describeAll(decoder.feed("\xa9")), std::vector<std::string>{"é"});
}

TEST(InputDecoder, LoneEscapeIsTheEscapeKeyOnlyAfterTheTimeOut) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(describeAll(decoder.flush()), std::vector<std::string>{"esc"});
  EXPECT_FALSE(decoder.waiting());

  // An unfinished sequence falls apart into the keys it could have been typed as.
  EXPECT_TRUE(decoder.feed("\x1b[").empty());
  EXPECT_EQ(describeAll(decoder.flush()), (std::vector<std::string>{"esc", "["}));
}

TEST(InputDecoder, TwoEscapesInOneReadAreTwoEscapeKeys) {
  InputDecoder decoder;
  // The second escape proves the first to be a key, but may itself begin a sequence, so it waits
  // for flush.
  EXPECT_EQ(describeAll(decoder.feed("\x1b\x1b")), std::vector<std::string>{"esc"});
  EXPECT_EQ(describeAll(decoder.flush()), std::vector<std::string>{"esc"});
  EXPECT_EQ(describeAll(decoder.feed("\x1b\x1b[A")), (std::vector<std::string>{"esc", "up"}));
}

TEST(InputDecoder, BracketedPasteIsOneKeyWithTheWholeText) {
  InputDecoder decoder;
  // Inside a paste the arrow key's sequence is text, so no "up" comes out.
  EXPECT_TRUE(decoder.feed("\x1b[200~hello \x1b[A").empty());
  EXPECT_TRUE(decoder.pasting());
  EXPECT_TRUE(decoder.feed("world\x1b[20").empty());  // the end mark cut in two
  EXPECT_EQ(describeAll(decoder.feed("1~q")), (std::vector<std::string>{"paste:hello \x1b[Aworld", "q"}));
  EXPECT_FALSE(decoder.waiting());
}

TEST(InputDecoder, APasteWithoutItsEndEndsAtTheQuietTimeOrAtCtrlC) {
  struct Case {
    const char* name;
    std::string bytes;
    // What feed gives at once, against what comes only from the flush after it.
    std::vector<std::string> fed;
    std::vector<std::string> flushed;
  } cases[] = {
      {"the quiet time", "\x1b[200~y\x1b[20", {}, {"paste:y\x1b[20"}},
      {"ctrl+c", "\x1b[200~ab\x03q", {"paste:ab", "ctrl+c", "q"}, {}},
      {"ctrl+c alone", "\x1b[200~\x03", {"ctrl+c"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    EXPECT_EQ(describeAll(decoder.feed(c.bytes)), c.fed);
    EXPECT_EQ(describeAll(decoder.flush()), c.flushed);
    EXPECT_EQ(describeAll(decoder.feed("y")), std::vector<std::string>{"y"}) << "keys are keys again";
  }
}

TEST(InputDecoder, ALongPasteComesInBoundedPiecesOfWholeCharacters) {
  // With P for pastePiece this is 2P + 1 bytes, one too many for two pieces. The single "a" puts
  // the two-byte characters at odd offsets, so that cuts at plain multiples of an even P would
  // split one.
  const std::string text = "a" + [] {
    std::string s;
    for (size_t i = 0; i < InputDecoder::pastePiece; ++i) s += "é";
    return s;
  }();
  InputDecoder decoder;
  std::vector<InputEvent> events = decoder.feed("\x1b[200~" + text);
  EXPECT_TRUE(decoder.pasting());
  // Pieces may come before the end mark or with it; the test counts them together.
  for (InputEvent& e : decoder.feed("\x1b[201~")) events.push_back(std::move(e));
  ASSERT_EQ(events.size(), 3u);
  std::string joined;
  for (const InputEvent& e : events) {
    const Key& k = std::get<Key>(e);
    EXPECT_TRUE(k.paste);
    EXPECT_LE(k.text.size(), InputDecoder::pastePiece);
    // UTF-8 continuation bytes have 10 as their top two bits, which the mask 0xC0 picks out.
    EXPECT_NE(static_cast<unsigned char>(k.text[0]) & 0xC0, 0x80) << "a piece begins with a whole character";
    joined += k.text;
  }
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace vorn::tui
