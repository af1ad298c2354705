#pragma once

namespace vorn::testing {

// A JSON-RPC ping, the smallest request every session answers.
inline constexpr const char* kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

}  // namespace vorn::testing
