/*
 * Builds the messages of the errors that carry data besides their text. Each constructor first has
 * a helper compose the whole message for the base class, then moves the same arguments into the
 * fields that callers read back. The helpers pass the platform's values through text::visible,
 * while the fields keep them as they came.
 */
#include "client/errors.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/text.h"

namespace vorn::client {

namespace {

// The id fills {0} in three places, so the command and the flag shown always name the same
// approval.
std::string approvalText(const std::string& id, const std::string& action) {
  return fmt::format(
      "a person has to approve this first (approval {0}, action {1}). Ask an owner or admin to approve it in the "
      "platform under Organisation, Agents (or with 'vornctl approvals approve {0}'), then send the same request "
      "again with this approval: vornctl --approval {0}, or the MCP tool's approval_id",
      text::visible(id), text::visible(action));
}

// The format indents the first replica and the separator the later ones, so a and b stand on two
// equally indented lines.
std::string replicaText(const std::string& message, const std::vector<std::string>& replicas) {
  std::vector<std::string> shown;
  for (const auto& replica : replicas) shown.push_back(text::visible(replica));
  return fmt::format("{}\nrunning replicas:\n  {}\npass one with --replica <id>", text::visible(message),
                     text::join(shown, "\n  "));
}

// Each record starts with its own line break, so the one after the message leaves a blank line
// before the first record.
std::string domainText(const std::string& message, const std::vector<DomainChallenge>& pending) {
  std::string out = text::visible(message) + "\n";
  for (const DomainChallenge& record : pending) {
    out += fmt::format("\n  {}  {}  {}", text::visible(record.recordType), text::visible(record.recordName),
                       text::visible(record.recordValue));
  }
  out +=
      "\n\nAdd the record(s) at your DNS provider, check with: vornctl domains verify <domain> --project <project>, "
      "then deploy again.";
  return out;
}

}  // namespace

// The base class is initialised before the members, so the text is composed before id and action
// are moved from.
ApprovalRequiredError::ApprovalRequiredError(std::string id, std::string action, Time expiresAt)
    : TypedError(approvalText(id, action)), id_(std::move(id)), action_(std::move(action)), expiresAt_(expiresAt) {}

ReplicaChoiceError::ReplicaChoiceError(std::string message, std::vector<std::string> replicas)
    : TypedError(replicaText(message, replicas)), replicas_(std::move(replicas)) {}

DomainVerificationError::DomainVerificationError(std::string message, std::vector<DomainChallenge> pending)
    : TypedError(domainText(message, pending)), pending_(std::move(pending)) {}

}  // namespace vorn::client
