#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// A project's outbound rules and custom-domain challenges.
namespace vorn::client {

struct EgressRule {
  std::string target;  // host name, address or address range
  std::string proto;
  int64_t port = 0;
  List<std::string> addresses;  // what the platform resolved the target to
  bool stale = false;

  bool operator==(const EgressRule&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("target", &EgressRule::target),
                      field("proto", &EgressRule::proto, omitEmpty),
                      field("port", &EgressRule::port, omitEmpty),
                      field("addresses", &EgressRule::addresses, omitEmpty),
                      field("stale", &EgressRule::stale, omitEmpty)};
  }
};

// A rule as it is sent: what the platform resolved is never sent back, and
// an empty proto or a zero port is left out.
struct EgressRuleRequest {
  std::string target;
  std::string proto;
  int64_t port = 0;

  bool operator==(const EgressRuleRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("target", &EgressRuleRequest::target),
                      field("proto", &EgressRuleRequest::proto, omitEmpty),
                      field("port", &EgressRuleRequest::port, omitEmpty)};
  }
};

struct SetEgressRequest {
  std::string mode;
  std::vector<EgressRuleRequest> rules;

  bool operator==(const SetEgressRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("mode", &SetEgressRequest::mode), field("rules", &SetEgressRequest::rules)};
  }
};

struct ProjectEgress {
  std::string project;
  std::string mode;  // "off", "allow" or "deny"
  List<EgressRule> rules;
  bool blockedByOperator = false;

  bool operator==(const ProjectEgress&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("project", &ProjectEgress::project),
                      field("mode", &ProjectEgress::mode),
                      field("rules", &ProjectEgress::rules),
                      field("blocked_by_operator", &ProjectEgress::blockedByOperator)};
  }
};

struct DomainChallenge {
  std::string domain;
  std::string recordType;  // the DNS record to add
  std::string recordName;
  std::string recordValue;
  bool verified = false;

  bool operator==(const DomainChallenge&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("domain", &DomainChallenge::domain),
                      field("record_type", &DomainChallenge::recordType),
                      field("record_name", &DomainChallenge::recordName),
                      field("record_value", &DomainChallenge::recordValue),
                      field("verified", &DomainChallenge::verified)};
  }
};

}  // namespace vorn::client
