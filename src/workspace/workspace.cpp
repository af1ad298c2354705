#include "workspace/workspace.h"

#include <algorithm>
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

// A JSON string as nlohmann's dump writes it: text without quotes,
// backslashes, control characters or non-ASCII bytes is copied as it is; the
// rest goes through the library, which escapes and replaces invalid UTF-8.
void appendString(std::string& out, const std::string& value) {
  bool plain = std::all_of(value.begin(), value.end(), [](unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) {
    out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += value;
  out += '"';
}

void appendWorkspace(std::string& out, const Workspace& w) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"server", &w.server}, {"project", &w.project}, {"org", &w.org}, {"org_name", &w.orgName}};
  bool empty = true;
  for (const auto& [key, value] : fields) {
    if (value->empty()) continue;
    out += empty ? "{\n" : ",\n";
    out += "      \"";
    out += key;
    out += "\": ";
    appendString(out, *value);
    empty = false;
  }
  out += empty ? "{}" : "\n    }";
}

// The file's text, written in one pass: sorted names, two-blank indent, the
// layout nlohmann's dump(2) gives. Building the ordered document first cost a
// linear look-up per name, and its allocations more than the text itself.
std::string encode(const File& file) {
  std::string out = "{\n";
  if (!file.current.empty()) {
    out += "  \"current\": ";
    appendString(out, file.current);
    out += ",\n";
  }
  out += "  \"workspaces\": ";
  bool empty = true;
  for (const auto& [name, w] : file.workspaces) {
    out += empty ? "{\n" : ",\n";
    out += "    ";
    appendString(out, name);
    out += ": ";
    appendWorkspace(out, w);
    empty = false;
  }
  out += empty ? "{}" : "\n  }";
  out += "\n}\n";
  return out;
}

// Runs use with the file as it is under its lock.
template <class Use>
void withFileLocked(Use&& use) {
  std::string dir = configDir();
  withStep("create config directory", [&] { files::makeDirs(dir, 0700); });
  files::Lock lock(filePath(), files::Lock::kChangeWait);
  File file = File::load();
  use(file);
}

}  // namespace

std::function<std::string()> configDir = [] { return homeDir() + "/.config/vornctl"; };

File File::load() {
  std::string path = filePath();
  std::optional<std::string> content = files::readIfExists(path, kMaxJsonFileBytes);
  // A link that a save could not write through either is named, not taken
  // for a file not written yet.
  if (!content) files::checkLinkLeadsSomewhere(path);
  File file;
  if (content) {
    try {
      file = decode(*content);
    } catch (...) {
      throw wrapCurrent(fmt::format("parse {}", path));
    }
  }
  file.workspaces.try_emplace(kDefaultName);
  return file;
}

void File::save() const {
  std::string dir = configDir();
  withStep("create config directory", [&] { files::makeDirs(dir, 0700); });
  std::string content = encode(*this);
  files::checkFits(filePath(), content, kMaxJsonFileBytes);
  files::writeAtomic(filePath(), content, 0600, files::Symlinks::follow);
}

void File::change(const std::function<void(File&)>& apply) {
  withFileLocked([&](File& file) {
    apply(file);
    file.save();
  });
}

void File::whileLocked(const std::function<void(const File&)>& use) {
  withFileLocked([&](File& file) { use(file); });
}

std::vector<std::string> File::names() const {
  std::vector<std::string> names;
  for (const auto& entry : workspaces) names.push_back(entry.first);
  return names;
}

Resolved File::active(std::string_view name) const {
  std::string wanted(name.empty() ? (current.empty() ? kDefaultName : current) : name);
  auto found = workspaces.find(wanted);
  if (found == workspaces.end()) throw missingWorkspace(wanted);
  return {found->first, found->second};
}

Error missingWorkspace(std::string_view name) {
  return Error(fmt::format("workspace {} does not exist (vornctl workspace list)", text::quoted(name)));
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
  if (name.empty() || name == kDefaultName) return configDir() + "/token.json";
  validName(name);
  return configDir() + "/tokens/" + std::string(name) + ".json";
}

}  // namespace vorn::workspace
