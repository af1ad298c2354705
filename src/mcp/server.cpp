#include "mcp/server.h"

#include <algorithm>
#include <exception>

#include "base/error.h"
#include "base/json.h"
#include "base/json_mapping.h"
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

// A text member: absent or null is empty, any other type is malformed.
std::string textOf(const Member* member) {
  if (member == nullptr) return "";
  try {
    return json::decode<std::string>(member->raw);
  } catch (const Error&) {
    throw Malformed{};
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class JsonKind { object, array, other };

// What a value is, told by its first character once it is known to be JSON.
JsonKind kindOf(std::string_view value) {
  size_t first = value.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return JsonKind::other;
  if (value[first] == '{') return JsonKind::object;
  return value[first] == '[' ? JsonKind::array : JsonKind::other;
}

struct Request {
  std::string jsonrpc;
  std::optional<std::string> id;  // compacted; nothing for a notification
  std::string method;
  std::string_view params;  // raw; empty when absent
};

// Reads the members a request needs from the text itself, so that a large
// message costs little more than its own bytes.
Request decodeRequest(std::string_view message) {
  auto members = membersOf(message);
  Request request;
  request.jsonrpc = textOf(lastMatching(members, "jsonrpc"));
  request.method = textOf(lastMatching(members, "method"));
  if (const Member* id = lastMatching(members, "id")) request.id = compact(id->raw);
  if (const Member* params = lastMatching(members, "params")) request.params = params->raw;
  return request;
}

struct CallParams {
  std::string name;
  std::string_view arguments;  // raw, an object; empty when absent or null
};

// The params are part of a message already known to be JSON.
CallParams decodeCallParams(std::string_view raw) {
  CallParams call;
  if (raw == "null") return call;
  if (kindOf(raw) != JsonKind::object) throw Malformed{};
  auto members = membersOf(raw);
  call.name = textOf(lastMatching(members, "name"));
  const Member* arguments = lastMatching(members, "arguments");
  if (arguments == nullptr || arguments->raw == "null") return call;
  if (kindOf(arguments->raw) != JsonKind::object) throw Malformed{};
  call.arguments = arguments->raw;
  return call;
}

// The properties a tool's schema declares; nothing when it declares none.
std::optional<std::vector<std::string_view>> declaredProperties(const Tool& tool) {
  if (!tool.inputSchema) return std::nullopt;
  auto properties = tool.inputSchema->find("properties");
  if (properties == tool.inputSchema->end() || !properties->is_object() || properties->empty()) return std::nullopt;
  std::vector<std::string_view> names;
  for (const auto& [name, schema] : properties->items()) names.push_back(name);
  return names;
}

// The arguments as the tool reads them. A tool that declares its properties
// gets those alone, and only where they are scalars, since it reads nothing
// else: a call then costs what it declares, not what it was sent. A tool
// without declared properties gets every argument as sent.
Arguments argumentsFor(const Tool& tool, std::string_view raw) {
  Arguments arguments = Arguments::object();
  if (raw.empty()) return arguments;
  try {
    auto declared = declaredProperties(tool);
    if (!declared) return json::parse(raw);
    for (const Member& member : membersOf(raw)) {
      if (std::find(declared->begin(), declared->end(), member.key) == declared->end()) continue;
      // As in a document of them, a later member replaces an earlier one.
      if (kindOf(member.raw) != JsonKind::other) {
        arguments.erase(member.key);
        continue;
      }
      // A number too large for a double fails here: the tools read numbers so.
      arguments[member.key] = json::parse(member.raw);
    }
  } catch (const Error&) {
    throw Malformed{};
  }
  return arguments;
}

// A tools/call result as written: the one text content and whether it is an
// error.
std::string textContent(const std::string& text, bool isError) {
  return writeJson(
      nlohmann::json{{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}, {"isError", isError}});
}

RpcError unknownTool(const std::string& name) { return {kInvalidParams, "unknown tool: " + name}; }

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
  const Reply parseError{"null", std::nullopt, RpcError{kParseError, "parse error"}};
  std::string readable = replaceInvalidText(message);
  try {
    json::validate(readable);
  } catch (const Error&) {
    return parseError;
  }
  std::string_view text = readable;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  switch (kindOf(text)) {
    case JsonKind::object: break;
    case JsonKind::array:  // a batch, which this server does not take
      return Reply{"null", std::nullopt, RpcError{kInvalidRequest, "invalid request"}};
    case JsonKind::other: return parseError;
  }
  Request request;
  try {
    request = decodeRequest(text);
  } catch (const Malformed&) {
    return parseError;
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
  try {
    CallParams call = decodeCallParams(params);
    auto tool = tools_.find(call.name);
    if (tool == tools_.end()) {
      reply.error = unknownTool(call.name);
      return reply;
    }
    Arguments arguments = argumentsFor(tool->second, call.arguments);
    return ToolCall{std::move(reply.id), std::move(call.name), std::move(arguments)};
  } catch (const Malformed&) {
    reply.error = RpcError{kInvalidParams, "invalid params"};
    return reply;
  }
}

Reply Server::run(const Context& ctx, const ToolCall& call) const {
  auto found = tools_.find(call.tool);
  if (found == tools_.end()) return Reply{call.id, std::nullopt, unknownTool(call.tool)};
  std::optional<ToolResult> result;
  try {
    result = found->second.handler(ctx, call.arguments);
  } catch (...) {
    return Reply{call.id, textContent(errorText(std::current_exception()), true), std::nullopt};
  }
  try {
    return Reply{call.id, textContent(result->contentText(), false), std::nullopt};
  } catch (...) {
    return Reply{call.id, textContent("encode result: " + errorText(std::current_exception()), true), std::nullopt};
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
