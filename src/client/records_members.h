#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Members, invitations and teams.
namespace vorn::client {

struct OrgMember {
  std::string id;
  std::string principalID;
  std::string principalType;
  std::string email;
  std::string role;
  std::string createdAt;

  bool operator==(const OrgMember&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &OrgMember::id),
                      field("principal_id", &OrgMember::principalID),
                      field("principal_type", &OrgMember::principalType),
                      field("email", &OrgMember::email),
                      field("role", &OrgMember::role),
                      field("created_at", &OrgMember::createdAt)};
  }
};

struct ProjectMember {
  std::string id;
  std::string principalID;
  std::string principalType;
  std::string role;
  std::string createdAt;

  bool operator==(const ProjectMember&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &ProjectMember::id),
                      field("principal_id", &ProjectMember::principalID),
                      field("principal_type", &ProjectMember::principalType),
                      field("role", &ProjectMember::role),
                      field("created_at", &ProjectMember::createdAt)};
  }
};

struct Invitation {
  std::string id;
  std::string email;
  std::string orgRole;
  std::string invitedBy;
  std::string expiresAt;
  std::string createdAt;

  bool operator==(const Invitation&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Invitation::id),
                      field("email", &Invitation::email),
                      field("org_role", &Invitation::orgRole),
                      field("invited_by", &Invitation::invitedBy),
                      field("expires_at", &Invitation::expiresAt),
                      field("created_at", &Invitation::createdAt)};
  }
};

struct ProjectRoleEntry {
  std::string projectID;
  std::string role;

  bool operator==(const ProjectRoleEntry&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("project_id", &ProjectRoleEntry::projectID),
                      field("role", &ProjectRoleEntry::role)};
  }
};

struct CreateInvitationRequest {
  std::string email;
  std::string orgRole;
  List<ProjectRoleEntry> projectRoles;  // always sent; null while none is given

  bool operator==(const CreateInvitationRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("email", &CreateInvitationRequest::email),
                      field("org_role", &CreateInvitationRequest::orgRole),
                      field("project_roles", &CreateInvitationRequest::projectRoles)};
  }
};

struct InvitationCreated {
  std::string id;
  std::string token;
  std::string email;
  std::string orgRole;
  std::string expiresAt;
  bool emailSent = false;

  bool operator==(const InvitationCreated&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &InvitationCreated::id),
                      field("token", &InvitationCreated::token),
                      field("email", &InvitationCreated::email),
                      field("org_role", &InvitationCreated::orgRole),
                      field("expires_at", &InvitationCreated::expiresAt),
                      field("email_sent", &InvitationCreated::emailSent)};
  }
};

struct TeamMember {
  std::string principalID;
  std::string email;

  bool operator==(const TeamMember&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("principal_id", &TeamMember::principalID),
                      field("email", &TeamMember::email)};
  }
};

struct TeamProject {
  std::string projectID;
  std::string projectName;
  std::string role;

  bool operator==(const TeamProject&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("project_id", &TeamProject::projectID),
                      field("project_name", &TeamProject::projectName),
                      field("role", &TeamProject::role)};
  }
};

struct Team {
  std::string id;
  std::string name;
  List<TeamMember> members;
  List<TeamProject> projects;

  bool operator==(const Team&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Team::id),
                      field("name", &Team::name),
                      field("members", &Team::members),
                      field("projects", &Team::projects)};
  }
};

}  // namespace vorn::client
