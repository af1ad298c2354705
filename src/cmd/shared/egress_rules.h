#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/records_network.h"
#include "projectfile/vorn_config.h"

// The text form of outbound destinations: "host", "host:port",
// "[v6]:port", each with an optional "/tcp" or "/udp".
namespace vorn::cmd {

// One destination text as a rule with target, protocol and port (0: every
// port). Throws "%q: missing ]", "%q: no destination" or
// "%q: port must be 1 to 65535", quoting the text without its protocol.
client::EgressRule parseRule(std::string_view text);

// The rules in the same order; the first bad text's error unchanged.
std::vector<client::EgressRule> parseRules(const std::vector<std::string>& texts);

// The canonical text: a target holding ":" goes in brackets before a port.
std::string formatRule(const client::EgressRule& rule);

enum class RuleEdit { add, remove };

// add: the current rules, then each given one that is neither listed nor
// given before. remove: the current rules less the first listed rule for
// each given destination. Host names compare ignoring ASCII letter case
// only, as names do in DNS: "strasse" and "Straße" are two names.
std::vector<client::EgressRule> editRules(const std::vector<client::EgressRule>& current,
                                          const std::vector<client::EgressRule>& given, RuleEdit edit);

// The rules of a [network] table, none without one. Throws
// "vorn.toml [network]: <why>" for a bad rule.
std::vector<client::EgressRule> networkRules(const std::optional<projectfile::NetworkConfig>& network);

}  // namespace vorn::cmd
