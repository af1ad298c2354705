#pragma once

#include <map>
#include <string>

#include "cmd/init/templates.h"

// What `init` writes, worked out without touching the disk.
namespace vorn::cmd {

// Relative path ("src/main.go", folders joined with "/") → file text.
using InitFileMap = std::map<std::string, std::string>;

// An app name made from any text (a folder name): lower-case ASCII letters
// and digits, other characters as single hyphens, at most 40 characters;
// "my-app" when nothing is left.
std::string initSafeName(std::string_view text);

// Every file of the starter for this app name and project (may be empty:
// then no CI workflows).
InitFileMap initFiles(const std::string& name, const std::string& project, const InitTemplate& starter);

// The README of the language starters for the project (may be empty), with
// @NAME@ still open.
std::string initReadmeFor(const std::string& project);

// An agent README body with its CI section, filled for the project (may be
// empty), with @NAME@ still open.
std::string agentReadmeFor(const std::string& body, const std::string& project);

}  // namespace vorn::cmd
