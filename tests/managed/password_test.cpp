/*
 * Checks password generation with the default random source and with scripted ones that make the
 * mapping from bytes to characters predictable.
 */
#include "managed/password.h"

#include <gtest/gtest.h>

#include <deque>

#include "base/error.h"

namespace vorn::managed {
namespace {

TEST(GeneratePassword, DrawsFromTheAlphabet) {
  EXPECT_EQ(kPasswordAlphabet.size(), 57u);
  std::string first = generatePassword();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of(kPasswordAlphabet), std::string::npos) << first;
  EXPECT_NE(generatePassword(), first);
}

TEST(GeneratePassword, DrawsAgainInsteadOfFoldingHighBytes) {
  // 228 = 4 × 57: bytes from there on would make the first 28 characters
  // more likely, so they are skipped.
  std::deque<unsigned char> stream = {255, 228, 0, 56, 57, 227, 113, 114};
  // 255 and 228 are skipped, 0 gives a, 56 gives 9, 57 wraps to a, 227 = 3 × 57 + 56 and 113 = 57
  // + 56 give 9, and 114 = 2 × 57 gives a. The 26 ones give b and fill up the 32 characters.
  stream.insert(stream.end(), 26, 1);
  auto source = [&](unsigned char* buffer, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      // Past the script the source yields 255, which is skipped, so surplus bytes add no
      // characters.
      buffer[i] = stream.empty() ? 255 : stream.front();
      if (!stream.empty()) stream.pop_front();
    }
  };
  EXPECT_EQ(generatePassword(source), "a9a99a" + std::string(26, 'b'));
}

TEST(GeneratePassword, ReportsAFailingSource) {
  auto broken = [](unsigned char*, size_t) { throw Error("no entropy"); };
  try {
    generatePassword(broken);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "generate password: no entropy");
  }
}

}  // namespace
}  // namespace vorn::managed
