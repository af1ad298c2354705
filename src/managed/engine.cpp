/*
 * Holds the table of database engines and the lookups into it. Each entry pairs fixed settings
 * with small functions that build the image name, the container's environment and the connection
 * address from values known only later. Names go through canonicalEngineName before findEngine if
 * aliases are to be accepted.
 */
#include "managed/engine.h"

#include <fmt/format.h>

namespace vorn::managed {

namespace {

constexpr std::string_view kRegistry = "docker.io";
constexpr std::string_view kUser = "app";
constexpr std::string_view kDatabase = "app";

// std::less<> allows a lookup by string_view without building a string. Key and .name are written
// separately and must agree.
std::map<std::string, Engine, std::less<>> makeEngines() {
  std::map<std::string, Engine, std::less<>> table;
  table["postgres"] = Engine{
      .name = "postgres",
      .defaultVersion = "17",
      .image = [](std::string_view v) { return fmt::format("{}/library/postgres:{}-alpine", kRegistry, v); },
      .port = 5432,
      .mount = "/var/lib/postgresql",
      .env =
          [](const std::string& ref) {
            // The environment receives ref as given, whereas url below is handed the password
            // itself.
            return client::TextMap{{"POSTGRES_USER", std::string(kUser)},
                                   {"POSTGRES_DB", std::string(kDatabase)},
                                   {"POSTGRES_PASSWORD", ref}};
          },
      .url =
          [](std::string_view host, std::string_view password) {
            // The port stands here as well as in .port, so a change must be made in both; the
            // other engines do the same.
            return fmt::format("postgres://{}:{}@{}:5432/{}?sslmode=disable", kUser, password, host, kDatabase);
          },
      .envVar = "DATABASE_URL",
      .cpu = 1,
      .memoryMB = 512,
  };
  table["mariadb"] = Engine{
      .name = "mariadb",
      .defaultVersion = "11.4",
      .image = [](std::string_view v) { return fmt::format("{}/library/mariadb:{}", kRegistry, v); },
      .port = 3306,
      .mount = "/var/lib/mysql",
      .env =
          [](const std::string& ref) {
            // The image wants a choice about the root password at first start; this one has it
            // generate a random one.
            return client::TextMap{{"MARIADB_USER", std::string(kUser)},
                                   {"MARIADB_DATABASE", std::string(kDatabase)},
                                   {"MARIADB_RANDOM_ROOT_PASSWORD", "1"},
                                   {"MARIADB_PASSWORD", ref}};
          },
      .url =
          [](std::string_view host, std::string_view password) {
            // MariaDB speaks the MySQL protocol, hence the scheme.
            return fmt::format("mysql://{}:{}@{}:3306/{}", kUser, password, host, kDatabase);
          },
      .envVar = "DATABASE_URL",
      .cpu = 1,
      .memoryMB = 1024,
  };
  table["redis"] = Engine{
      .name = "redis",
      .defaultVersion = "8",
      .image = [](std::string_view v) { return fmt::format("{}/library/redis:{}-alpine", kRegistry, v); },
      .port = 6379,
      .mount = "/data",
      .env = [](const std::string&) { return client::TextMap(); },
      // The password is not part of the address.
      .url = [](std::string_view host, std::string_view) { return fmt::format("redis://{}:6379", host); },
      .envVar = "REDIS_URL",
      .cpu = 1,
      .memoryMB = 256,
  };
  return table;
}

}  // namespace

const std::map<std::string, Engine, std::less<>>& engines() {
  // Built once, on first use, even with several threads, and never changed afterwards, so pointers
  // from findEngine stay valid.
  static const auto table = makeEngines();
  return table;
}

// Matches exactly, case included; nullptr for an unknown name, and for "mysql", which has no
// entry.
const Engine* findEngine(std::string_view name) {
  auto found = engines().find(name);
  return found == engines().end() ? nullptr : &found->second;
}

// Other names pass through unchecked.
std::string canonicalEngineName(std::string_view name) { return name == "mysql" ? "mariadb" : std::string(name); }

}  // namespace vorn::managed
