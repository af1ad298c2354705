#include "mcp/server.h"

#include <exception>

#include "base/error.h"
#include "base/json.h"
#include "base/text.h"
#include "mcp/json_text.h"

namespace vorn::mcp {

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

struct Malformed {};

// The value of the last member whose key matches the name without regard to
// case, as a decoder that matches keys that way and lets later members win.
const Member* lastMatching(const std::vector<Member>& members, std::string_view name) {
  const Member* found = nullptr;
  for (const Member& member : members) {
    if (text::toLowerAscii(member.key) == name) found = &member;
  }
  return found;
}

// A text field: absent or null is empty, any other type is malformed.
std::string textField(const nlohmann::json& object, const Member* member) {
  if (member == nullptr) return "";
  const nlohmann::json& value = object.at(member->key);
  if (value.is_null()) return "";
  if (!value.is_string()) throw Malformed{};
  return value.get<std::string>();
}

struct Request {
  std::string jsonrpc;
  std::optional<std::string> id;  // compacted; nothing for a notification
  std::string method;
  std::string_view params;  // raw; empty when absent
};

Request decodeRequest(std::string_view message) {
  nlohmann::json document;
  try {
    document = json::parse(message);
  } catch (const Error&) {
    throw Malformed{};
  }
  if (!document.is_object()) throw Malformed{};
  auto members = membersOf(message);
  Request request;
  request.jsonrpc = textField(document, lastMatching(members, "jsonrpc"));
  request.method = textField(document, lastMatching(members, "method"));
  if (const Member* id = lastMatching(members, "id")) request.id = compact(id->raw);
  if (const Member* params = lastMatching(members, "params")) request.params = params->raw;
  return request;
}

struct CallParams {
  std::string name;
  Arguments arguments = Arguments::object();
};

CallParams decodeCallParams(std::string_view raw) {
  if (raw.empty()) throw Malformed{};
  nlohmann::json params = json::parse(raw);
  CallParams call;
  if (params.is_null()) return call;
  if (!params.is_object()) throw Malformed{};
  auto members = membersOf(raw);
  call.name = textField(params, lastMatching(members, "name"));
  if (const Member* arguments = lastMatching(members, "arguments")) {
    const nlohmann::json& value = params.at(arguments->key);
    if (!value.is_null() && !value.is_object()) throw Malformed{};
    if (value.is_object()) call.arguments = value;
  }
  return call;
}

// A tools/call result as written: the one text content and whether it is an
// error.
std::string textContent(const std::string& text, bool isError) {
  return writeJson(
      nlohmann::json{{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}, {"isError", isError}});
}

RpcError unknownTool(const std::string& name) { return {kInvalidParams, "unknown tool: " + name}; }

std::string messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

ToolResult ToolResult::text(std::string text) {
  ToolResult result;
  result.text_ = std::move(text);
  return result;
}

ToolResult ToolResult::value(json::Output value) {
  return ToolResult([value = std::move(value)] { return value; });
}

std::string ToolResult::contentText() const { return encode_ ? writeJson(encode_(), 2) : text_; }

std::string Reply::encode() const {
  std::string line = R"({"jsonrpc":"2.0","id":)" + escapeForOutput(id);
  if (error) {
    // In the record's order: code, then message.
    line += R"(,"error":{"code":)" + std::to_string(error->code) + R"(,"message":)" +
            writeJson(nlohmann::json(error->message)) + "}";
  } else {
    line += R"(,"result":)";
    line += result.value_or("{}");
  }
  return line + "}";
}

Server::Server(std::string name, std::string version, std::string instructions)
    : name_(std::move(name)), version_(std::move(version)), instructions_(std::move(instructions)) {}

void Server::add(Tool tool) {
  std::string name = tool.name;
  tools_.insert_or_assign(std::move(name), std::move(tool));
  std::lock_guard lock(listMutex_);
  listResult_.reset();
}

std::vector<std::string> Server::toolNames() const {
  std::vector<std::string> names;
  for (const auto& [name, tool] : tools_) names.push_back(name);
  return names;
}

std::optional<Reply> Server::handle(const Context& ctx, std::string_view message) const {
  Dispatch dispatched = dispatch(message);
  if (auto* call = std::get_if<ToolCall>(&dispatched)) return run(ctx, *call);
  if (auto* reply = std::get_if<Reply>(&dispatched)) return std::move(*reply);
  return std::nullopt;
}

Dispatch Server::dispatch(std::string_view message) const {
  std::string readable = replaceInvalidText(message);
  Request request;
  try {
    request = decodeRequest(readable);
  } catch (const Malformed&) {
    return Reply{"null", std::nullopt, RpcError{kParseError, "parse error"}};
  }
  if (!request.id) return std::monostate{};
  Reply reply{*request.id};
  if (request.jsonrpc != "2.0" || request.method.empty()) {
    reply.error = RpcError{kInvalidRequest, "invalid request"};
  } else if (request.method == "ping") {
    reply.result = "{}";
  } else if (request.method == "initialize") {
    reply.result = writeJson(nlohmann::json{{"protocolVersion", kProtocolVersion},
                                            {"capabilities", {{"tools", {{"listChanged", false}}}}},
                                            {"serverInfo", {{"name", name_}, {"version", version_}}},
                                            {"instructions", instructions_}});
  } else if (request.method == "tools/list") {
    reply.result = *listResult();
  } else if (request.method == "tools/call") {
    return callOf(std::move(reply), request.params);
  } else {
    reply.error = RpcError{kMethodNotFound, "method not found: " + request.method};
  }
  return reply;
}

Dispatch Server::callOf(Reply reply, std::string_view params) const {
  CallParams call;
  try {
    call = decodeCallParams(params);
  } catch (const Malformed&) {
    reply.error = RpcError{kInvalidParams, "invalid params"};
    return reply;
  }
  if (tools_.count(call.name) == 0) {
    reply.error = unknownTool(call.name);
    return reply;
  }
  return ToolCall{std::move(reply.id), std::move(call.name), std::move(call.arguments)};
}

Reply Server::run(const Context& ctx, const ToolCall& call) const {
  auto found = tools_.find(call.tool);
  if (found == tools_.end()) return Reply{call.id, std::nullopt, unknownTool(call.tool)};
  std::optional<ToolResult> result;
  try {
    result = found->second.handler(ctx, call.arguments);
  } catch (...) {
    return Reply{call.id, textContent(messageOf(std::current_exception()), true), std::nullopt};
  }
  try {
    return Reply{call.id, textContent(result->contentText(), false), std::nullopt};
  } catch (...) {
    return Reply{call.id, textContent("encode result: " + messageOf(std::current_exception()), true), std::nullopt};
  }
}

nlohmann::json Server::list() const {
  static const nlohmann::json emptySchema = {{"type", "object"}, {"properties", nlohmann::json::object()}};
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& [name, tool] : tools_) {
    entries.push_back(
        {{"name", tool.name},
         {"description", tool.description},
         {"inputSchema", tool.inputSchema ? *tool.inputSchema : emptySchema},
         {"annotations",
          {{"readOnlyHint", tool.readOnly}, {"destructiveHint", tool.destructive}, {"openWorldHint", false}}}});
  }
  return entries;
}

std::shared_ptr<const std::string> Server::listResult() const {
  std::lock_guard lock(listMutex_);
  if (!listResult_) listResult_ = std::make_shared<const std::string>(writeJson(nlohmann::json{{"tools", list()}}));
  return listResult_;
}

}  // namespace vorn::mcp
