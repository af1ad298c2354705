#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "base/json_mapping.h"

// The tool server's protocol core: JSON-RPC 2.0 messages of the Model
// Context Protocol, a registry of tools and the handling of one message. It
// knows nothing of the platform.
namespace vorn::mcp {

inline constexpr const char* kProtocolVersion = "2025-06-18";

// The arguments of a tool call: a JSON object, keys as sent.
using Arguments = nlohmann::json;

// What a tool gives the model: a text as it is, or a value that is shown as
// JSON indented by two blanks.
class ToolResult {
 public:
  static ToolResult text(std::string text);
  static ToolResult value(json::Output value);
  // A record, encoded when the reply is written.
  template <class Record>
  static ToolResult record(Record value) {
    return ToolResult([value = std::move(value)] { return json::toJson(value); });
  }

  // The content text; throws when the value cannot be encoded.
  std::string contentText() const;

 private:
  explicit ToolResult(std::function<json::Output()> encode) : encode_(std::move(encode)) {}
  ToolResult() = default;

  std::string text_;
  std::function<json::Output()> encode_;
};

// Runs one call; throws an Error whose message the model reads.
using ToolHandler = std::function<ToolResult(const Context& ctx, const Arguments& args)>;

struct Tool {
  std::string name;
  std::string description;
  std::shared_ptr<const nlohmann::json> inputSchema;  // null: an object schema without properties
  bool readOnly = false;
  bool destructive = false;
  ToolHandler handler;
};

struct RpcError {
  int code = 0;
  std::string message;
};

// One reply: the request's id as it came (compacted JSON text) and either a
// result, already encoded as JSON is written, or an error.
struct Reply {
  std::string id;
  std::optional<std::string> result;
  std::optional<RpcError> error;

  // The reply as one line of compact JSON, without its line feed.
  std::string encode() const;
};

// A tools/call of a registered tool, decoded but not yet run: running it is
// what may take long.
struct ToolCall {
  std::string id;  // as in Reply
  std::string tool;
  Arguments arguments;
};

// What one message needs: no reply (a notification), the reply, or a tool
// call to run.
using Dispatch = std::variant<std::monostate, Reply, ToolCall>;

class Server {
 public:
  Server(std::string name, std::string version, std::string instructions);

  // Registers the tool under its name, replacing one of the same name.
  void add(Tool tool);
  // In ascending byte order.
  std::vector<std::string> toolNames() const;

  // Handles one message; nothing for a notification, which gets no reply.
  std::optional<Reply> handle(const Context& ctx, std::string_view message) const;

  // Answers one message at once, unless it is a call of a registered tool;
  // that is left to run.
  Dispatch dispatch(std::string_view message) const;
  // Runs the call with this server's tool of its name.
  Reply run(const Context& ctx, const ToolCall& call) const;

  // The entries of the tools/list result.
  nlohmann::json list() const;

 private:
  // The call that a tools/call asks for, or the reply that refuses it.
  Dispatch callOf(Reply reply, std::string_view params) const;
  // The tools/list result as written, encoded when first asked for.
  std::shared_ptr<const std::string> listResult() const;

  std::string name_;
  std::string version_;
  std::string instructions_;
  std::map<std::string, Tool> tools_;
  mutable std::mutex listMutex_;
  mutable std::shared_ptr<const std::string> listResult_;  // dropped by add
};

}  // namespace vorn::mcp
