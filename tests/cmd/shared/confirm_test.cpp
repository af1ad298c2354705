/*
 * Checks the yes-or-no question at three levels: readAnswer gives back one line of limited length,
 * confirm gives a yes or no, and confirmDestructive also decides whether to ask at all. String
 * streams take the place of the console, and the tests compare the printed question and the unread
 * input as well as the result. A cancelled context ends the question with an error instead of an
 * answer.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <sstream>
#include <streambuf>

#include "base/error.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/services.h"
#include "support/scoped_override.h"

namespace vorn::cmd {
namespace {

// An input of zero bytes without end, as /dev/zero gives, that counts what
// was taken from it; it ends after 8 MiB so that a reader without a limit
// fails the test rather than running out of memory.
class Zeros : public std::streambuf {
 public:
  // served_ counts whole blocks, so the part of the current block not read yet is taken off: after
  // 100 bytes of the first block, 4096 - 3996 = 100.
  std::size_t taken() const { return served_ - static_cast<std::size_t>(egptr() - gptr()); }

 protected:
  int_type underflow() override {
    if (served_ >= 8 << 20) return traits_type::eof();
    setg(block_, block_, block_ + sizeof block_);
    served_ += sizeof block_;
    // The zero is the block's first byte, not an end mark. underflow has to return the current
    // character without consuming it, and setg has just put gptr there.
    return 0;
  }

 private:
  char block_[4096] = {};
  std::size_t served_ = 0;
};

// An empty line is an empty answer, while an end of input before any byte is no answer at all. A
// line of exactly kMaxAnswer bytes still fits, and its newline is taken too. One that is 5 bytes
// longer gives an empty answer: reading stops at kMaxAnswer + 1 bytes, so 4 of the y's stay
// unread.
TEST(ReadAnswer, TakesOneLineAndStopsReadingAtTheLimit) {
  struct Case {
    std::string input;
    std::optional<std::string> answer;
    std::string left;  // what stays unread
  } cases[] = {
      {"yes\nnext\n", "yes", "next\n"},
      {"last", "last", ""},
      {"\n", "", ""},
      {"", std::nullopt, ""},
      {std::string(kMaxAnswer, 'y') + "\nnext", std::string(kMaxAnswer, 'y'), "next"},
      {std::string(kMaxAnswer + 5, 'y') + "\nnext", "", "yyyy\nnext"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(readAnswer(Context(), in, out, "? "), c.answer) << c.input.substr(0, 20);
    EXPECT_EQ(out.str(), "? ") << "the prompt, before the answer";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.left) << c.input.substr(0, 20);
  }

  Zeros zeros;
  std::istream endless(&zeros);
  std::ostringstream out;
  EXPECT_FALSE(confirm(Context(), endless, out, "Destroy it?"));
  // The one byte beyond the limit is what tells a line that just fits from one that is too long.
  EXPECT_EQ(zeros.taken(), kMaxAnswer + 1);
}

TEST(Confirm, OnlyYesProceeds) {
  struct Case {
    const char* input;
    bool yes;
  } cases[] = {{"y\n", true},  {"  Y  \n", true}, {"yes\n", true}, {"YES", true}, {"ye\n", false},
               {"no\n", false}, {"\n", false},     {"", false}};
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(confirm(Context(), in, out, "Delete it?"), c.yes) << c.input;
    EXPECT_EQ(out.str(), "Delete it? [y/N] ");
  }
  std::istringstream huge(std::string(70000, 'y') + "\n");
  std::ostringstream out;
  EXPECT_FALSE(confirm(Context(), huge, out, "Delete it?"));
}

// An interrupt at the question: the command ends with the stop, not with a
// no and success, and the question's line is ended first.
TEST(Confirm, AnEndedContextIsTheAnswersError) {
  auto ctx = Context().withCancel();
  ctx.cancel();
  // The second input has a yes ready, which must not win over the cancelled context. With the
  // empty input nobody has ended the question's line, so a newline is expected after it.
  for (const char* input : {"", "y\n"}) {
    std::istringstream in(input);
    std::ostringstream out;
    try {
      confirm(ctx, in, out, "Delete it?");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "context canceled");
    }
    EXPECT_EQ(out.str(), *input == '\0' ? "Delete it? [y/N] \n" : "Delete it? [y/N] ") << input;
  }
}

TEST(Confirm, DestructiveQuestionNeedsAConsoleUnlessSkipped) {
  testing::ScopedOverride<decltype(stdinIsTerminal)> console(stdinIsTerminal, [] { return false; });
  auto cmd = cli::Command::make({.use = "kill"});
  std::istringstream in("n\n");
  std::ostringstream out;
  cmd->setIn(in);
  cmd->setOut(out);

  // The skip flag answers yes although there is no console, and must do so before the console
  // check that fails the next call.
  EXPECT_TRUE(confirmDestructive(Context(), *cmd, true, "kill", "Kill it?"));
  try {
    confirmDestructive(Context(), *cmd, false, "kill", "Kill it?");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "kill needs confirmation and there is no terminal to ask on; run again with --yes");
  }
  EXPECT_EQ(out.str(), "") << "nothing is asked without a console";

  // Swapped halfway, so the same command now gets its question asked. The output holds just this
  // one, since neither call above printed anything.
  stdinIsTerminal = [] { return true; };
  EXPECT_FALSE(confirmDestructive(Context(), *cmd, false, "kill", "Kill it?"));
  EXPECT_EQ(out.str(), "Kill it? [y/N] Aborted.\n");
}

}  // namespace
}  // namespace vorn::cmd
