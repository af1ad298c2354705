#pragma once

#include <map>
#include <string>
#include <vector>
#include <string_view>

// The starter apps that `init` writes.
namespace vorn::cmd {

// One starter.
struct InitTemplate {
  int port = 0;                               // fills @PORT@
  std::map<std::string, std::string> source;  // its own files, by relative name
  std::string dockerfile;
  std::string ignore;    // .dockerignore
  std::string vornToml;  // empty: the default vorn.toml
  std::string readme;    // the agent README body; empty: the language README
};

// One AI-agent variant.
struct AgentStarter {
  std::string title;    // the framework's display name
  std::string keyName;  // the variable that carries the model provider's key
  std::string model;    // the default model; empty: none in vorn.toml
  std::string agent;    // agent.py
  std::string requirements;
};

// The three agent starters by key.
const std::map<std::string, AgentStarter>& agentStarters();

// The seven starters by key: the four language templates and one per agent
// starter, under the agent starter's key.
const std::map<std::string, InitTemplate>& initTemplates();

// The keys of initTemplates in byte order, without building the templates
// (the help text of every run lists them).
std::vector<std::string> initTemplateKeys();

// A file below templates/ ("shared/gitignore").
std::string_view templateFile(const std::string& path);

}  // namespace vorn::cmd
