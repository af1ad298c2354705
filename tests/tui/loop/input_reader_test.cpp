#include "tui/loop/input_reader.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/eventually.h"

namespace vorn::tui {
namespace {

using namespace std::chrono_literals;

// The console and the signal pipe as pipes the test writes to.
struct Pipes {
  Pipes() {
    EXPECT_EQ(::pipe(console), 0);
    EXPECT_EQ(::pipe(signals), 0);
  }
  ~Pipes() {
    for (int fd : {console[0], console[1], signals[0], signals[1]}) ::close(fd);
  }
  void type(const std::string& bytes) const {
    ASSERT_EQ(::write(console[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int console[2] = {-1, -1};
  int signals[2] = {-1, -1};
};

// The next key posted, as "paste:<text>" or its name; "" when none came.
std::string nextKey(Inbox& inbox) {
  std::optional<Inbound> entry = inbox.next(std::chrono::steady_clock::now() + vorn::testing::waitLimit);
  if (!entry || !std::holds_alternative<Msg>(*entry)) return "";
  const Key* k = std::get_if<Key>(&std::get<Msg>(*entry));
  if (k == nullptr) return "";
  return k->paste ? "paste:" + k->text : k->name();
}

TEST(InputReader, APasteWhoseEndNeverComesEndsAfterTheQuietTime) {
  Pipes pipes;
  Inbox inbox;
  // No console to ask for a size: the reader posts keys alone.
  InputReader reader(pipes.console[0], -1, pipes.signals[0], inbox, {.escape = 1ms, .pasteQuiet = 1ms});
  reader.start();
  pipes.type("\x1b[200~y");
  EXPECT_EQ(nextKey(inbox), "paste:y");
  pipes.type("q");
  EXPECT_EQ(nextKey(inbox), "q");
  reader.stop();
}

}  // namespace
}  // namespace vorn::tui
