#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The records of the project file vorn.toml. parse (parse.h) fills them,
// applies the defaults and checks them; the caller owns the result and may
// change it (previews rewrite it before it is sent).
namespace vorn::projectfile {

struct AppConfig {
  std::string name;
  std::vector<std::string> customDomains;
  bool verifyDomains = false;
};

struct DeployConfig {
  std::int64_t cpu = 0;
  std::int64_t memoryMB = 0;
  std::int64_t port = 0;
  std::string healthPath;
  bool scaleToZero = false;
  bool worker = false;
  bool isPrivate = false;  // TOML key "private"
  std::string healthCheckType;
  std::int64_t healthCheckPort = 0;
  std::int64_t minReplicas = 0;
  std::int64_t maxReplicas = 0;
};

struct VolumeConfig {
  std::string name;
  std::string mount;
};

// A TOML value that is neither a string nor a number, kept in its TOML text.
struct OtherTomlValue {
  std::string text;
  bool operator==(const OtherTomlValue&) const = default;
};

// A database version as the file wrote it: "17", 17 and 17.0 are all common.
using VersionValue = std::variant<std::monostate, std::string, std::int64_t, double, OtherTomlValue>;

struct DatabaseConfig {
  std::string name;
  std::string engine;
  VersionValue version;
  std::int64_t sizeGB = 0;
  std::string env;

  // The version as text: empty when absent, a string as it is, an integer
  // in decimal, a float in the shortest decimal text that reads back as the
  // same number, without exponent (17.0 gives 17).
  std::string versionString() const;
};

struct JobConfig {
  std::string name;
  std::string schedule;
  std::string command;
  std::string timezone;
  std::string timeout;
  std::int64_t cpu = 0;
  std::int64_t memoryMB = 0;

  // The name of the job's deployment: "<app>-<job>".
  std::string appName(const std::string& app) const;
};

struct NetworkConfig {
  std::string mode;
  std::vector<std::string> rules;
};

struct VornConfig {
  AppConfig app;
  DeployConfig deploy;
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> labels;
  std::vector<VolumeConfig> volumes;
  std::vector<DatabaseConfig> databases;
  std::vector<JobConfig> jobs;
  // Absent when the file has no [network] table, which differs from an
  // empty one: only a present table makes deploy touch the project's list.
  std::optional<NetworkConfig> network;
  // One line per key of the file that nothing reads; never read from it.
  std::vector<std::string> warnings;
};

}  // namespace vorn::projectfile
