// The only file of the program that sees the TOML library: it walks the
// parsed tree against a field list per record, so type errors name the key
// and unknown keys are collected in one pass.
#include "projectfile/toml_decoder.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "projectfile/structure_check.h"
#include "projectfile/toml_library.h"

namespace vorn::projectfile {

namespace {

// Ties a TOML key to a pointer to the member it fills. The member's type later picks the decode
// overload, so a new field needs only a line in its record's schema as long as its type has such
// an overload.
template <class Record, class Member>
struct Field {
  std::string_view key;
  Member Record::*member;
};

// Deduces both types from the member pointer, so the schema lines need not spell them out.
template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
  return {key, member};
}

// An empty tag that carries a record type into overload resolution, so a schema is chosen without
// making a record.
template <class T>
using Type = std::type_identity<T>;

// The TOML keys of each record, in the order of its fields.
constexpr auto schema(Type<AppConfig>) {
  return std::tuple{
      field("name", &AppConfig::name),
      field("custom_domains", &AppConfig::customDomains),
      field("verify_domains", &AppConfig::verifyDomains),
  };
}

constexpr auto schema(Type<DeployConfig>) {
  return std::tuple{
      field("cpu", &DeployConfig::cpu),
      field("memory_mb", &DeployConfig::memoryMB),
      field("port", &DeployConfig::port),
      field("health_path", &DeployConfig::healthPath),
      field("scale_to_zero", &DeployConfig::scaleToZero),
      field("worker", &DeployConfig::worker),
      field("private", &DeployConfig::isPrivate),
      field("health_check_type", &DeployConfig::healthCheckType),
      field("health_check_port", &DeployConfig::healthCheckPort),
      field("min_replicas", &DeployConfig::minReplicas),
      field("max_replicas", &DeployConfig::maxReplicas),
  };
}

constexpr auto schema(Type<VolumeConfig>) {
  return std::tuple{
      field("name", &VolumeConfig::name),
      field("mount", &VolumeConfig::mount),
  };
}

constexpr auto schema(Type<DatabaseConfig>) {
  return std::tuple{
      field("name", &DatabaseConfig::name),       field("engine", &DatabaseConfig::engine),
      field("version", &DatabaseConfig::version), field("size_gb", &DatabaseConfig::sizeGB),
      field("env", &DatabaseConfig::env),
  };
}

constexpr auto schema(Type<JobConfig>) {
  return std::tuple{
      field("name", &JobConfig::name),          field("schedule", &JobConfig::schedule),
      field("command", &JobConfig::command),    field("timezone", &JobConfig::timezone),
      field("timeout", &JobConfig::timeout),    field("cpu", &JobConfig::cpu),
      field("memory_mb", &JobConfig::memoryMB),
  };
}

constexpr auto schema(Type<NetworkConfig>) {
  return std::tuple{
      field("mode", &NetworkConfig::mode),
      field("rules", &NetworkConfig::rules),
  };
}

// The warnings member is left out on purpose of the walk: a key "warnings" in the file matches no
// field and is collected as unknown.
constexpr auto schema(Type<VornConfig>) {
  return std::tuple{
      field("app", &VornConfig::app),         field("deploy", &VornConfig::deploy),
      field("env", &VornConfig::env),         field("labels", &VornConfig::labels),
      field("volumes", &VornConfig::volumes), field("databases", &VornConfig::databases),
      field("jobs", &VornConfig::jobs),       field("network", &VornConfig::network),
  };
}

// True for the types that have a schema overload. The overloads must stand above this line: one
// declared below it, in the unnamed namespace, would not be found, and its type would not count as
// a record.
template <class T>
concept Record = requires {
  schema(Type<T>{});
};

// The article belongs to the text, since it is put straight after "found" in the type error.
std::string_view describe(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

std::string position(const toml::source_position& where) {
  return fmt::format("line {}, column {}", where.line, where.column);
}

// The node as a T (a table, an array or a value of that type), or a type
// error that names the key.
template <class T>
const auto& require(const toml::node& node, const KeyPath& path, std::string_view wanted) {
  if (const auto* typed = node.as<T>()) return *typed;
  throw Error(fmt::format("{}: {}: expected {}, found {}", position(node.source().begin), text::join(path, "."), wanted,
                          describe(node.type())));
}

// The position is that of the key, not of its value; it serves to put the keys in file order at
// the end.
struct UnknownKey {
  KeyPath path;
  toml::source_position where;
};

// One overload per kind of member, calling each other down the tree. All levels share one path:
// whoever steps into a key pushes it and pops it again, so the path names the current key whenever
// an error is thrown.
class Decoder {
 public:
  std::vector<UnknownKey> unknownKeys;

  void decode(const toml::node& node, KeyPath& path, std::string& out) {
    out = require<std::string>(node, path, "a string").get();
  }

  // A float is refused even when it is whole, so `cpu = 512.0` is a type error.
  void decode(const toml::node& node, KeyPath& path, std::int64_t& out) {
    out = require<std::int64_t>(node, path, "an integer").get();
  }

  // Takes a node of any type and so throws no type error; the variant remembers which type the
  // file used.
  void decode(const toml::node& node, KeyPath&, VersionValue& out) {
    if (auto s = node.as_string()) {
      out = s->get();
    } else if (auto i = node.as_integer()) {
      out = i->get();
    } else if (auto f = node.as_floating_point()) {
      out = f->get();
    } else {
      std::ostringstream text;
      // visit hands over the node as its concrete type, which can be streamed as TOML text:
      // `version = true` is kept as "true".
      node.visit([&](const auto& n) { text << n; });
      out = OtherTomlValue{text.str()};
    }
  }

  void decode(const toml::node& node, KeyPath& path, bool& out) { out = require<bool>(node, path, "a boolean").get(); }

  // Each key is accepted, so nothing in such a table counts as unknown, but the values must be
  // strings: `PORT = 80` under [env] fails as env.PORT.
  void decode(const toml::node& node, KeyPath& path, std::map<std::string, std::string>& out) {
    for (const auto& [key, value] : require<toml::table>(node, path, "a table")) {
      path.emplace_back(key.str());
      decode(value, path, out[std::string(key.str())]);
      path.pop_back();
    }
  }

  template <class T>
  void decode(const toml::node& node, KeyPath& path, std::vector<T>& out) {
    // No index goes on the path, so an error in the second [[volumes]] entry reads volumes.name
    // and only its line tells the entries apart.
    const auto& elements = require<toml::array>(node, path, "an array");
    // Grown one by one, a list of records would hold up to three times their
    // size while it moves.
    out.reserve(out.size() + elements.size());
    // The new element starts with its default values, and decode changes only what the file gives.
    for (const toml::node& element : elements) decode(element, path, out.emplace_back());
  }

  template <class T>
  void decode(const toml::node& node, KeyPath& path, std::optional<T>& out) {
    // The value is made before the node is read, so an empty [network] table still leaves a
    // present record with its defaults.
    decode(node, path, out.emplace());
  }

  // The keys of the file drive the loop, not the fields: a field whose key is absent is never
  // touched and keeps its default.
  template <Record R>
  void decode(const toml::node& node, KeyPath& path, R& record) {
    for (const auto& [key, value] : require<toml::table>(node, path, "a table")) {
      path.emplace_back(key.str());
      const toml::node& entry = value;  // a name the lambda can capture in every compiler
      // The fold stops at the first field that takes the key. A known key with a value of the
      // wrong type throws from in here, so it is never counted as unknown.
      bool known = std::apply(
          [&](const auto&... fields) { return (decodeField(fields, path.back(), entry, path, record) || ...); },
          schema(Type<R>{}));
      // The path is copied while it still ends in this key, so this must come before pop_back.
      if (!known) unknownKeys.push_back({path, key.source().begin});
      path.pop_back();
    }
  }

 private:
  // Returns whether the key belongs to this field. The key is a view of the last path element,
  // which may move when deeper decoding makes the path grow, so it must not be used after the call
  // to decode.
  template <class R, class Member>
  bool decodeField(const Field<R, Member>& field, std::string_view key, const toml::node& value, KeyPath& path,
                   R& record) {
    if (field.key != key) return false;
    decode(value, path, record.*field.member);
    return true;
  }
};

}  // namespace

DecodedFile decodeToml(std::string_view text) {
  checkStructure(text);
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    throw Error(fmt::format("{}: {}", position(e.source().begin), text::visible(e.description())));
  } catch (const TomlCheckFailed&) {
    throw Error("not valid TOML: a table header, key or value holds a character that cannot stand there");
  }
  DecodedFile decoded;
  Decoder decoder;
  KeyPath path;
  // The path starts empty, so all keys are named from the root of the file.
  decoder.decode(root, path, decoded.config);
  std::stable_sort(decoder.unknownKeys.begin(), decoder.unknownKeys.end(), [](const auto& a, const auto& b) {
    return std::tie(a.where.line, a.where.column) < std::tie(b.where.line, b.where.column);
  });
  for (auto& key : decoder.unknownKeys) decoded.unknownKeys.push_back(std::move(key.path));
  return decoded;
}

}  // namespace vorn::projectfile
