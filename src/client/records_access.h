/*
 * Holds the data passed to and from the calls for remote sessions, secrets, registry logins and
 * tokens, along with agent budgets, agent stops and approvals. Apart from PATOptions, each record
 * lists its JSON keys in fields(), pairing a key with a member, and compares all its members with
 * ==. A new member has to be added to fields() by hand: without that it takes part in comparisons
 * but never reaches the JSON. Values marked omitEmpty are left out when empty, and std::optional
 * keeps a missing value apart from an empty or zero one.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Remote access, secrets, registry, tokens, agents and approvals.
namespace vorn::client {

// The body of issueExecSession. The public_key is written even when empty, so it has to be filled
// before the call.
struct ExecSessionRequest {
  std::string publicKey;  // one-line public key
  // Empty leaves the key out of the request, so no particular replica is asked for.
  std::string replica;

  bool operator==(const ExecSessionRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("public_key", &ExecSessionRequest::publicKey),
                      field("replica", &ExecSessionRequest::replica, omitEmpty)};
  }
};

// What issueExecSession returns: all that is needed to open one remote session. The endpoint and
// ticket serve the connection, the certificate and user serve the SSH login, and the host key lets
// the client check the other side.
struct ExecSession {
  std::string gatewayURL;  // WebSocket endpoint
  std::string ticket;
  std::string certificate;  // SSH user certificate for the request's key
  std::string hostKey;  // the one host key accepted
  std::string user;
  // Kept as text, as in the token records below, so it has to be parsed before it can be compared
  // with a clock.
  std::string expiresAt;

  bool operator==(const ExecSession&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("gateway_url", &ExecSession::gatewayURL),
                      field("ticket", &ExecSession::ticket),
                      field("certificate", &ExecSession::certificate),
                      field("host_key", &ExecSession::hostKey),
                      field("user", &ExecSession::user),
                      field("expires_at", &ExecSession::expiresAt)};
  }
};

// A project secret, never its value.
struct Secret {
  std::string id;
  // This is the value deleteSecret takes in its path, not the id above.
  std::string key;
  std::string createdAt;

  bool operator==(const Secret&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Secret::id),
                      field("key", &Secret::key),
                      field("created_at", &Secret::createdAt)};
  }
};

// The reply of registryCredentials. The password is held as plain text, so keep this record out of
// logs and error messages.
struct RegistryCreds {
  std::string username;
  std::string password;

  bool operator==(const RegistryCreds&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("username", &RegistryCreds::username),
                      field("password", &RegistryCreds::password)};
  }
};

// The optional arguments of creating a token; not sent as such.
struct PATOptions {
  // This struct has no fields() because createPAT copies its members into the body one by one, and
  // a new option needs a line there as well. A value of 30 adds "expires_in_days": 30, while 0 and
  // negative numbers add nothing.
  int64_t expiresInDays = 0;  // sent when above 0
  std::string projectID;      // sent when not empty: holds the token to that project
  std::string agent;          // sent when not empty
};

// The reply to a token creation, the only record with the token itself.
struct PATCreated {
  std::string id;
  std::string name;
  std::string scope;
  // Save it before dropping this record, since PAT, which listPATs returns, has no member for it.
  std::string token;  // shown once
  std::string createdAt;
  // Optional here and for the two members below, so that no expiry, no project and no agent can
  // each be told from empty text.
  std::optional<std::string> expiresAt;
  std::optional<std::string> projectID;
  std::optional<std::string> agent;

  bool operator==(const PATCreated&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &PATCreated::id),
                      field("name", &PATCreated::name),
                      field("scope", &PATCreated::scope),
                      field("token", &PATCreated::token),
                      field("created_at", &PATCreated::createdAt),
                      field("expires_at", &PATCreated::expiresAt),
                      field("project_id", &PATCreated::projectID),
                      field("agent", &PATCreated::agent)};
  }
};

// A personal access token as listed, without its text.
struct PAT {
  std::string id;
  std::string name;
  std::string scope;
  std::string createdAt;
  // Plain text and not an optional, so test it with empty(), while expiresAt below needs
  // has_value().
  std::string lastUsedAt;
  std::optional<std::string> expiresAt;
  // Comes from the reply. No code in this record works it out from expiresAt, so a copy kept for a
  // while can go out of date.
  bool expired = false;
  std::optional<std::string> projectID;
  std::optional<std::string> agent;

  bool operator==(const PAT&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &PAT::id),
                      field("name", &PAT::name),
                      field("scope", &PAT::scope),
                      field("created_at", &PAT::createdAt),
                      field("last_used_at", &PAT::lastUsedAt, omitEmpty),
                      field("expires_at", &PAT::expiresAt),
                      field("expired", &PAT::expired),
                      field("project_id", &PAT::projectID),
                      field("agent", &PAT::agent)};
  }
};

// Sets the limits of an agent beside what it uses now. The limits are optional and the usage
// figures are not, so check a limit for a value before comparing it with its figure.
struct AgentBudget {
  std::string agent;
  // No value is different from 0: the first means no limit was given, the second is a limit of
  // nothing. The same holds for maxVMs.
  std::optional<double> dailyLimitEUR;
  std::optional<int64_t> maxVMs;
  // Euros as a floating-point number, not the integer micro-euros that the billing records use for
  // exact amounts.
  double spentTodayEUR = 0;
  int64_t runningVMs = 0;
  std::string updatedBy;
  std::string updatedAt;

  bool operator==(const AgentBudget&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("agent", &AgentBudget::agent),
                      field("daily_limit_eur", &AgentBudget::dailyLimitEUR),
                      field("max_vms", &AgentBudget::maxVMs),
                      field("spent_today_eur", &AgentBudget::spentTodayEUR),
                      field("running_vms", &AgentBudget::runningVMs),
                      field("updated_by", &AgentBudget::updatedBy),
                      field("updated_at", &AgentBudget::updatedAt)};
  }
};

// Counts what stopping an agent did: how many tokens were revoked and how many machines were
// stopped. Both may be 0, which is a valid result and not by itself a failure.
struct AgentKill {
  std::string agent;
  int64_t revokedTokens = 0;
  int64_t stoppedVMs = 0;

  bool operator==(const AgentKill&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("agent", &AgentKill::agent),
                      field("revoked_tokens", &AgentKill::revokedTokens),
                      field("stopped_vms", &AgentKill::stoppedVMs)};
  }
};

// One approval request.
struct Approval {
  std::string id;
  std::string agent;
  std::string action;
  std::string method;  // HTTP method of the guarded request
  std::string path;  // path of the guarded request
  // Free text with no list of allowed values here, so code that branches on it needs a path for a
  // value it does not know.
  std::string status;
  std::string requestedBy;
  // These times are Time values, while the token records above keep theirs as text, so the two
  // kinds cannot be compared directly.
  Time createdAt;
  Time expiresAt;
  // This and the two members below can each be missing, and nothing in the type ties them
  // together. Check each for a value before reading it.
  std::optional<std::string> decidedBy;
  std::optional<Time> decidedAt;
  std::optional<Time> usedAt;

  bool operator==(const Approval&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Approval::id),
                      field("agent", &Approval::agent),
                      field("action", &Approval::action),
                      field("method", &Approval::method),
                      field("path", &Approval::path),
                      field("status", &Approval::status),
                      field("requested_by", &Approval::requestedBy),
                      field("created_at", &Approval::createdAt),
                      field("expires_at", &Approval::expiresAt),
                      field("decided_by", &Approval::decidedBy),
                      field("decided_at", &Approval::decidedAt),
                      field("used_at", &Approval::usedAt)};
  }
};

}  // namespace vorn::client
