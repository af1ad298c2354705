#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "client/records.h"

namespace vorn::managed {

// One database engine the platform can run for an app.
struct Engine {
  std::string name;
  std::string defaultVersion;
  std::function<std::string(std::string_view version)> image;
  int port = 0;
  std::string mount;  // where the data volume is mounted in the database's container
  // The database deployment's environment for a password reference
  // ("secret:<key>"); null for an engine that takes none.
  std::function<client::TextMap(const std::string& passwordRef)> env;
  std::function<std::string(std::string_view host, std::string_view password)> url;
  std::string envVar;  // the app's default variable for the URL
  int cpu = 0;
  int memoryMB = 0;
};

// The engines by name: postgres, mariadb and redis.
const std::map<std::string, Engine, std::less<>>& engines();

// The engine of that exact name (after the mysql alias), or null.
const Engine* findEngine(std::string_view name);

// "mysql" is accepted for "mariadb"; every other name is kept as it is.
std::string canonicalEngineName(std::string_view name);

}  // namespace vorn::managed
