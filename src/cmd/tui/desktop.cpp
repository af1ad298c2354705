/*
 * Hands work to the desktop around the terminal: URLs go to xdg-open as a process that is not
 * waited for, and copied text goes to the terminal itself as an escape sequence on standard
 * output.
 */
#include "cmd/tui/desktop.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <vector>

#include "base/error.h"
#include "base/process.h"
#include "base/text.h"
#include "base/write_all.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

namespace {

std::string base64(const std::string& data) {
  // Base64 gives 4 characters for every 3 bytes begun, plus 1 for the NUL that EVP_EncodeBlock
  // writes: 5 bytes need 4 * 2 + 1 = 9. The returned count, 8 here, leaves out the NUL.
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  int n = EVP_EncodeBlock(out.data(), in, static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

}  // namespace

void launchBrowser(const std::string& url) {
  std::optional<std::string> opener = findExecutable("xdg-open");
  if (!opener) throw Error("open the browser: xdg-open is not on the search path");
  process::Spec spec{.program = *opener,
                     .args = {url},
                     .nullInput = true,
                     .stdoutMode = process::Output::discard,
                     .stderrMode = process::Output::discard};
  if (!startProcess(spec)) throw Error("open the browser: xdg-open could not be started");
}

std::string clipboardSequence(const std::string& text, const std::string& term) {
  std::string osc = "\x1b]52;c;" + base64(text) + "\x07";
  if (term.starts_with("screen")) return "\x1bP" + osc + "\x1b\\";
  return osc;
}

void copyText(const std::string& text) {
  std::string sequence = clipboardSequence(text, process::environmentValue("TERM"));
  // Copying reports nothing: a terminal that takes no sequence copies nothing.
  writeAll(STDOUT_FILENO, sequence, WriteErrors::giveBack);
}

}  // namespace vorn::cmd
