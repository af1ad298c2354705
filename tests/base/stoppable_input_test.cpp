#include "base/stoppable_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace vorn {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  int reader() const { return ends_[0]; }
  void write(const std::string& data) const { EXPECT_EQ(::write(ends_[1], data.data(), data.size()), ssize_t(data.size())); }
  std::string rest() const {
    ::close(ends_[1]);
    std::string data;
    char buffer[256];
    for (ssize_t n; (n = ::read(ends_[0], buffer, sizeof buffer)) > 0;) data.append(buffer, size_t(n));
    return data;
  }

 private:
  int ends_[2] = {-1, -1};
};

TEST(StoppableInput, TakesNothingPastWhatIsRead) {
  Pipe pipe;
  pipe.write("yes\nnext\n");
  StoppableInput in(Context(), pipe.reader());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "yes");
  EXPECT_EQ(pipe.rest(), "next\n");
}

TEST(StoppableInput, EndsWhenTheContextEnds) {
  Pipe pipe;
  // A read that waits for input that never comes, ended from elsewhere.
  auto waiting = Context().withCancel();
  StoppableInput in(waiting, pipe.reader());
  std::thread stop([&] { waiting.cancel(); });
  EXPECT_EQ(in.get(), std::istream::traits_type::eof());
  stop.join();

  // The end wins over input that is there.
  pipe.write("y\n");
  auto ended = Context().withCancel();
  ended.cancel();
  StoppableInput after(ended, pipe.reader());
  EXPECT_EQ(after.get(), std::istream::traits_type::eof());
  EXPECT_EQ(pipe.rest(), "y\n");
}

}  // namespace
}  // namespace vorn
