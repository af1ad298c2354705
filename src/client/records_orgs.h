#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Projects, organisations and sign-up.
namespace vorn::client {

struct Project {
  std::string id;  // used in every project path
  std::string orgID;
  std::string name;
  int64_t vni = 0;
  std::string createdAt;

  bool operator==(const Project&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Project::id),
                      field("org_id", &Project::orgID),
                      field("name", &Project::name),
                      field("vni", &Project::vni),
                      field("created_at", &Project::createdAt)};
  }
};

// The caller's current organisation; its keys are capitalised.
struct Org {
  std::string id;  // used in the balance and limits paths
  std::string zitadelID;  // identity-provider id
  std::string name;
  int32_t vmCap = 0;
  int64_t runningVMs = 0;
  int32_t maxProjects = 0;
  std::string createdAt;

  bool operator==(const Org&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("ID", &Org::id),
                      field("ZitadelID", &Org::zitadelID),
                      field("Name", &Org::name),
                      field("VmCap", &Org::vmCap),
                      field("RunningVMs", &Org::runningVMs),
                      field("MaxProjects", &Org::maxProjects),
                      field("CreatedAt", &Org::createdAt)};
  }
};

// One of the caller's organisations.
struct MyOrg {
  std::string id;
  std::string zitadelID;  // the value sent as X-Vorn-Org
  std::string name;
  std::string role;
  bool current = false;

  bool operator==(const MyOrg&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &MyOrg::id),
                      field("zitadel_id", &MyOrg::zitadelID),
                      field("name", &MyOrg::name),
                      field("role", &MyOrg::role),
                      field("current", &MyOrg::current)};
  }
};

// The reply to a limits change; keys are capitalised.
struct OrgLimits {
  std::string id;
  std::string name;
  int32_t maxProjects = 0;
  int32_t vmCap = 0;
  int32_t maxCpu = 0;
  int32_t maxMemoryMb = 0;

  bool operator==(const OrgLimits&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("ID", &OrgLimits::id),
                      field("Name", &OrgLimits::name),
                      field("MaxProjects", &OrgLimits::maxProjects),
                      field("VmCap", &OrgLimits::vmCap),
                      field("MaxCpu", &OrgLimits::maxCpu),
                      field("MaxMemoryMb", &OrgLimits::maxMemoryMb)};
  }
};

struct SignupRequest {
  std::string email;
  std::string username;
  std::string password;
  std::string orgName;
  std::string projectName;
  std::string inviteCode;  // sent even when empty

  bool operator==(const SignupRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("email", &SignupRequest::email),
                      field("username", &SignupRequest::username),
                      field("password", &SignupRequest::password),
                      field("org_name", &SignupRequest::orgName),
                      field("project_name", &SignupRequest::projectName, omitEmpty),
                      field("invite_code", &SignupRequest::inviteCode)};
  }
};

struct SignupResponse {
  Org org;
  Project project;

  bool operator==(const SignupResponse&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("org", &SignupResponse::org),
                      field("project", &SignupResponse::project)};
  }
};

}  // namespace vorn::client
