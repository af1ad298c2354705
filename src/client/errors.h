#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/records_network.h"
#include "client/time.h"

namespace vorn::client {

// A refused request (status 400 or more) that no other error below stands
// for; its text is the platform's error text, else "server returned HTTP %d".
// Callers decide on the status, never on digits in the text.
class HttpStatusError : public TypedError<HttpStatusError> {
 public:
  HttpStatusError(int status, std::string message) : TypedError(std::move(message)), status_(status) {}

  int status() const { return status_; }

 private:
  int status_;
};

// The platform opened an approval request (status 428): a person has to
// approve before the same request is sent again with the approval id.
class ApprovalRequiredError : public TypedError<ApprovalRequiredError> {
 public:
  ApprovalRequiredError(std::string id, std::string action, Time expiresAt);

  const std::string& id() const { return id_; }
  const std::string& action() const { return action_; }
  const Time& expiresAt() const { return expiresAt_; }  // carried, never printed

 private:
  std::string id_;
  std::string action_;
  Time expiresAt_;
};

// The platform needs the caller to pick one of the running replicas (409).
class ReplicaChoiceError : public TypedError<ReplicaChoiceError> {
 public:
  ReplicaChoiceError(std::string message, std::vector<std::string> replicas);

  const std::vector<std::string>& replicas() const { return replicas_; }

 private:
  std::vector<std::string> replicas_;
};

// DNS records are still missing for custom domains.
class DomainVerificationError : public TypedError<DomainVerificationError> {
 public:
  DomainVerificationError(std::string message, std::vector<DomainChallenge> pending);

  const std::vector<DomainChallenge>& pending() const { return pending_; }

 private:
  std::vector<DomainChallenge> pending_;
};

}  // namespace vorn::client
