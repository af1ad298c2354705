#include "workspace/workspace.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/files.h"
#include "base/json.h"
#include "base/pattern.h"
#include "base/text.h"

namespace vorn::workspace {

namespace {

const char* const kDefault = "default";

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  throw Error("resolve home directory: $HOME is not defined");
}

std::string filePath() { return configDir() + "/workspaces.json"; }

// A string member of a JSON object; absent and null read as empty.
std::string textField(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return "";
  if (!found->is_string()) throw Error(fmt::format("field {} is not a string", key));
  return found->get<std::string>();
}

Workspace decodeWorkspace(const nlohmann::json& value) {
  if (value.is_null()) return {};
  if (!value.is_object()) throw Error("a workspace is not an object");
  return {textField(value, "server"), textField(value, "project"), textField(value, "org"),
          textField(value, "org_name")};
}

File decode(const std::string& content) {
  nlohmann::json document = json::parse(content);
  File file;
  if (document.is_null()) return file;
  if (!document.is_object()) throw Error("the file is not a JSON object");
  file.current = textField(document, "current");
  if (auto found = document.find("workspaces"); found != document.end() && !found->is_null()) {
    if (!found->is_object()) throw Error("field workspaces is not an object");
    for (const auto& [name, value] : found->items()) file.workspaces[name] = decodeWorkspace(value);
  }
  return file;
}

nlohmann::ordered_json encode(const File& file) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  if (!file.current.empty()) document["current"] = file.current;
  nlohmann::ordered_json workspaces = nlohmann::ordered_json::object();
  for (const auto& [name, w] : file.workspaces) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    if (!w.server.empty()) entry["server"] = w.server;
    if (!w.project.empty()) entry["project"] = w.project;
    if (!w.org.empty()) entry["org"] = w.org;
    if (!w.orgName.empty()) entry["org_name"] = w.orgName;
    workspaces[name] = entry;
  }
  document["workspaces"] = workspaces;
  return document;
}

}  // namespace

std::function<std::string()> configDir = [] { return homeDir() + "/.config/vornctl"; };

File File::load() {
  std::string path = filePath();
  std::optional<std::string> content;
  try {
    content = files::readIfExists(path);
  } catch (...) {
    throw wrapCurrent(fmt::format("read {}", path));
  }
  File file;
  if (content) {
    try {
      file = decode(*content);
    } catch (...) {
      throw wrapCurrent(fmt::format("parse {}", path));
    }
  }
  file.workspaces.try_emplace(kDefault);
  return file;
}

void File::save() const {
  std::string dir = configDir();
  withStep("create config directory", [&] { files::makeDirs(dir, 0700); });
  std::string content = encode(*this).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  files::writeAtomic(filePath(), content, 0600);
}

std::vector<std::string> File::names() const {
  std::vector<std::string> names;
  for (const auto& entry : workspaces) names.push_back(entry.first);
  return names;
}

Resolved File::active(std::string_view name) const {
  std::string wanted(name.empty() ? (current.empty() ? kDefault : current) : name);
  auto found = workspaces.find(wanted);
  if (found == workspaces.end()) {
    throw Error(fmt::format("workspace {} does not exist (vornctl workspace list)", text::quoted(wanted)));
  }
  return {found->first, found->second};
}

bool isValidName(std::string_view name) {
  static const Pattern pattern("^[a-z0-9]([a-z0-9-]{0,30}[a-z0-9])?$");
  return pattern.matches(name);
}

void validName(std::string_view name) {
  if (!isValidName(name)) {
    throw Error(fmt::format(
        "workspace name {} is invalid: lowercase letters, digits and hyphens, up to 32 characters",
        text::quoted(name)));
  }
}

std::string tokenFile(std::string_view name) {
  if (name.empty() || name == kDefault) return configDir() + "/token.json";
  validName(name);
  return configDir() + "/tokens/" + std::string(name) + ".json";
}

}  // namespace vorn::workspace
