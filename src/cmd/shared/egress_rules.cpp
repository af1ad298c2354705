/*
 * Turns destination texts into egress rules and back, and merges edits into a rule list. Parsing
 * strips the protocol, then splits host from port; formatRule rebuilds the text, and the edit code
 * uses that text, with the target in lower case, to decide whether two rules are the same.
 */
#include "cmd/shared/egress_rules.h"

#include <charconv>
#include <set>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cmd {

namespace {

// Removes a protocol suffix in any letter case; true when there was one.
bool takeSuffix(std::string& text, std::string_view suffix) {
  // Only the text is lower-cased, so the suffix passed in must already be in lower case.
  if (text.size() < suffix.size() || text::toLowerAscii(text.substr(text.size() - suffix.size())) != suffix) {
    return false;
  }
  text.resize(text.size() - suffix.size());
  return true;
}

// A decimal port from 1 to 65535, with an optional sign as integers take it.
std::optional<int64_t> parsePort(std::string_view text) {
  auto port = text::parseInteger<int64_t>(text);
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return port;
}

// Gives the key by which edits compare rules. Port and protocol are part of it: Example.com:443
// equals example.com:443, but not example.com or example.com:443/tcp.
std::string editKey(const client::EgressRule& rule) {
  client::EgressRule keyed = rule;
  keyed.target = text::toLowerAscii(rule.target);
  return formatRule(keyed);
}

}  // namespace

client::EgressRule parseRule(std::string_view text) {
  std::string destination = text::trimSpace(text);
  std::string proto;
  if (takeSuffix(destination, "/tcp")) proto = "tcp";
  if (takeSuffix(destination, "/udp")) proto = "udp";

  std::string host, portText;
  if (destination.starts_with("[")) {
    auto close = destination.find(']');
    if (close == std::string::npos) throw Error(fmt::format("{}: missing ]", text::quoted(destination)));
    // For "[::1]:443" the bracket closes at index 4, so the host is the three characters "::1" and
    // the rest, less its colon, is "443".
    host = destination.substr(1, close - 1);
    std::string_view rest = std::string_view(destination).substr(close + 1);
    if (rest.starts_with(":")) rest.remove_prefix(1);
    portText = rest;
  } else if (auto colon = destination.find(':');
             colon != std::string::npos && destination.find(':', colon + 1) == std::string::npos) {
    host = destination.substr(0, colon);
    portText = destination.substr(colon + 1);
  } else {
    host = destination;
  }

  if (host.empty()) throw Error(fmt::format("{}: no destination", text::quoted(destination)));
  // Zero stands for every port, which is why parsePort refuses a typed 0.
  int64_t port = 0;
  if (!portText.empty()) {
    auto parsed = parsePort(portText);
    if (!parsed) throw Error(fmt::format("{}: port must be 1 to 65535", text::quoted(destination)));
    port = *parsed;
  }
  return client::EgressRule{.target = host, .proto = proto, .port = port};
}

std::vector<client::EgressRule> parseRules(const std::vector<std::string>& texts) {
  std::vector<client::EgressRule> rules;
  rules.reserve(texts.size());
  for (const std::string& text : texts) rules.push_back(parseRule(text));
  return rules;
}

std::string formatRule(const client::EgressRule& rule) {
  std::string out = rule.target;
  if (rule.port != 0) {
    if (out.find(':') != std::string::npos) out = "[" + out + "]";
    out += fmt::format(":{}", rule.port);
  }
  if (!rule.proto.empty()) out += "/" + rule.proto;
  return out;
}

std::vector<client::EgressRule> editRules(const std::vector<client::EgressRule>& current,
                                          const std::vector<client::EgressRule>& given, RuleEdit edit) {
  // Holds the keys of given rules not yet met in the current list; each is erased at its first
  // match.
  std::set<std::string> pending;
  for (const auto& rule : given) pending.insert(editKey(rule));

  std::vector<client::EgressRule> result;
  for (const auto& rule : current) {
    std::string key = editKey(rule);
    // Tested before the erase below, so a remove drops the first listed match and keeps a later
    // duplicate.
    if (edit == RuleEdit::add || pending.count(key) == 0) result.push_back(rule);
    pending.erase(key);
  }
  if (edit == RuleEdit::add) {
    for (const auto& rule : given) {
      // What is still pending was not listed; erase succeeds once per key, so a rule given twice
      // is added once, in the order given.
      if (pending.erase(editKey(rule)) > 0) result.push_back(rule);
    }
  }
  return result;
}

std::vector<client::EgressRule> networkRules(const std::optional<projectfile::NetworkConfig>& network) {
  if (!network) return {};
  return withStep("vorn.toml [network]", [&] { return parseRules(network->rules); });
}

}  // namespace vorn::cmd
