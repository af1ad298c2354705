#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn::testing {

// One JSON-RPC request line for the tool server.
inline std::string rpcLine(int id, const std::string& method, const nlohmann::json& params = nullptr) {
  nlohmann::json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) message["params"] = params;
  return message.dump() + "\n";
}

inline std::string toolCallLine(int id, const std::string& tool,
                                const nlohmann::json& arguments = nlohmann::json::object()) {
  return rpcLine(id, "tools/call", {{"name", tool}, {"arguments", arguments}});
}

// The replies in the server's output, one a line.
inline std::vector<nlohmann::json> replies(const std::string& out) {
  std::vector<nlohmann::json> all;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    all.push_back(nlohmann::json::parse(out.substr(start, end - start)));
  }
  return all;
}

}  // namespace vorn::testing
