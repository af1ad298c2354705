#include "cmd/init/templates.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "cmd/init/template_files.h"
#include "cmd/shared/ci_workflow.h"

namespace vorn::cmd {

namespace {

Error missingFile(const std::string& path) {
  return Error(fmt::format("starter template file {} is missing from this build", path));
}

// The files of templates/<folder>/ by their names in that folder.
std::map<std::string, std::string> folderFiles(const std::string& folder) {
  std::string prefix = folder + "/";
  std::map<std::string, std::string> found;
  for (const auto& [path, text] : templateFiles()) {
    if (path.starts_with(prefix)) found.emplace(path.substr(prefix.size()), text);
  }
  return found;
}

// Removes the named file from the map and gives its text.
std::string take(std::map<std::string, std::string>& files, const std::string& folder, const std::string& name) {
  auto node = files.extract(name);
  if (node.empty()) throw missingFile(folder + "/" + name);
  return std::move(node.mapped());
}

// A template folder holds its Dockerfile, its dockerignore and the
// starter's own files.
InitTemplate languageTemplate(const std::string& folder, int port) {
  auto files = folderFiles(folder);
  InitTemplate starter{.port = port};
  starter.dockerfile = take(files, folder, "Dockerfile");
  starter.ignore = take(files, folder, "dockerignore");
  starter.source = std::move(files);
  return starter;
}

std::string withoutLinesHolding(std::string_view text, std::string_view marker) {
  std::string kept;
  for (const std::string& line : text::split(text, "\n")) {
    if (line.find(marker) == std::string::npos) kept += line + "\n";
  }
  kept.pop_back();  // split gives one piece more than there are line feeds
  return kept;
}

// The agent folder holds what the agent starters share; each starter adds
// its agent.py and requirements.txt.
InitTemplate agentTemplate(const AgentStarter& agent) {
  const std::string folder = "agent";
  auto files = folderFiles(folder);
  InitTemplate starter{.port = 8080};
  starter.dockerfile = take(files, folder, "Dockerfile");
  starter.ignore = take(files, folder, "dockerignore");
  std::string toml = take(files, folder, "vorn.toml");
  if (agent.model.empty()) toml = withoutLinesHolding(toml, "@MODEL@");
  starter.vornToml = text::fillPlaceholders(toml, {{"@KEYNAME@", agent.keyName}, {"@MODEL@", agent.model}});
  starter.readme =
      text::fillPlaceholders(take(files, folder, "README.md"), {{"@TITLE@", agent.title}, {"@KEYNAME@", agent.keyName}});
  starter.source = std::move(files);
  starter.source["agent.py"] = agent.agent;
  starter.source["requirements.txt"] = agent.requirements;
  return starter;
}

// What is fixed of each agent starter; initTemplateKeys reads the keys from
// here, without loading the starters' files.
struct AgentFacts {
  const char* key;
  const char* title;
  const char* keyName;
  const char* model;
};

constexpr AgentFacts kAgents[] = {
    {"agent-anthropic", "Anthropic API (Claude)", "ANTHROPIC_API_KEY", "claude-sonnet-5-5"},
    {"agent-openai", "OpenAI Agents SDK", "OPENAI_API_KEY", ""},
    {"agent-langgraph", "LangGraph", "ANTHROPIC_API_KEY", "anthropic:claude-sonnet-5-5"},
};

AgentStarter agentStarter(const AgentFacts& facts) {
  const std::string key = facts.key;
  return {
      .title = facts.title,
      .keyName = facts.keyName,
      .model = facts.model,
      .agent = std::string(templateFile(key + "/agent.py")),
      .requirements = std::string(templateFile(key + "/requirements.txt")),
  };
}

}  // namespace

std::string_view templateFile(const std::string& path) {
  const auto& files = templateFiles();
  auto found = files.find(path);
  if (found == files.end()) throw missingFile(path);
  return found->second;
}

const std::map<std::string, AgentStarter>& agentStarters() {
  static const std::map<std::string, AgentStarter> starters = [] {
    std::map<std::string, AgentStarter> all;
    for (const AgentFacts& facts : kAgents) all.emplace(facts.key, agentStarter(facts));
    return all;
  }();
  return starters;
}

namespace {

// The language starters and the port their server listens on.
constexpr std::pair<const char*, int> kLanguages[] = {{"static", 80}, {"go", 8080}, {"python", 8080}, {"node", 8080}};

}  // namespace

const std::map<std::string, InitTemplate>& initTemplates() {
  static const std::map<std::string, InitTemplate> templates = [] {
    std::map<std::string, InitTemplate> all;
    for (const auto& [key, port] : kLanguages) all.emplace(key, languageTemplate(key, port));
    for (const auto& [key, agent] : agentStarters()) all.emplace(key, agentTemplate(agent));
    return all;
  }();
  return templates;
}

std::vector<std::string> initTemplateKeys() {
  std::vector<std::string> keys;
  for (const auto& language : kLanguages) keys.emplace_back(language.first);
  for (const AgentFacts& agent : kAgents) keys.emplace_back(agent.key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace vorn::cmd
