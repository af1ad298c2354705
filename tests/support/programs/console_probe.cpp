// Opens a console through a test's exec gateway on the terminal it runs in
// (the console test starts it in a pseudo-terminal), then says whether the
// local terminal came back as it was. Exits with the console's exit code.
//
// Arguments: gateway URL, guest host key, user, CA key file, terminal type,
// then the command's words (none for the shell).

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "exec/remote.h"
#include "support/ssh_ca.h"

using namespace vorn;

namespace {

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: console_probe URL HOST_KEY USER CA_KEY TERM [WORDS...]\n";
    return 2;
  }
  std::string url = argv[1], hostKey = argv[2], user = argv[3], termType = argv[5];
  testing::SshCertificateAuthority ca(argv[4]);
  std::optional<std::vector<std::string>> words;
  if (argc > 6) words.emplace(argv + 6, argv + argc);

  termios before{}, after{};
  ::tcgetattr(STDIN_FILENO, &before);
  int code = 0;
  try {
    exec::IssueFunction issue = [&](const Context&, const std::string& publicKey) {
      return exec::IssuedSession{.gatewayUrl = url,
                                 .ticket = "test-ticket",
                                 .certificate = ca.sign(publicKey, user),
                                 .hostKey = hostKey,
                                 .user = user};
    };
    auto client = exec::connect(Context(), issue);
    auto terminal = exec::openStdTerminal();
    code = exec::console(Context(), *client, *terminal, termType, STDIN_FILENO, words, std::cout);
  } catch (const std::exception& e) {
    std::cout << "\r\nprobe error: " << e.what() << "\r\n" << std::flush;
    return 100;
  }
  ::tcgetattr(STDIN_FILENO, &after);
  std::cout << (sameMode(before, after) ? "\r\nlocal terminal restored\r\n" : "\r\nlocal terminal NOT restored\r\n")
            << std::flush;
  return code;
}
