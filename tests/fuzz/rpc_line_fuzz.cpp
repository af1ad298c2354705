// Lines of JSON-RPC messages as the tool server reads them on standard
// input. Every reply must be one line of JSON.

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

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
    if (!nlohmann::json::accept(line)) vorn::fuzz::broken("each reply is a line of JSON");
  }
  return 0;
}
