// Lines of JSON-RPC messages as the tool server reads them on standard
// input. Every reply must be one line of JSON.

#include <sstream>
#include <string>

#include "base/json_reader.h"
#include "fuzz/echo_tools.h"
#include "fuzz/fuzz_target.h"
#include "mcp/serve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto server = vorn::fuzz::echoToolServer();
  std::istringstream in{std::string(vorn::fuzz::text(data, size))};
  std::ostringstream out;
  vorn::fuzz::refusalAllowed([&] { vorn::mcp::serve(vorn::Context(), *server, in, out); });
  std::istringstream replies(out.str());
  for (std::string line; std::getline(replies, line);) {
    // Not the library's own check: an id is echoed as sent, of any size.
    try {
      vorn::json::validate(line);
    } catch (const vorn::Error&) {
      vorn::fuzz::broken("each reply is a line of JSON");
    }
  }
  return 0;
}
