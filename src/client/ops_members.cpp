// Organisation and project members, and invitations.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

// The reply is the bare list; a null one is returned as an empty list, so callers can loop over it
// without a check.
List<OrgMember> Client::listOrgMembers(const Context& ctx) {
  return emptyWhenNull(get<List<OrgMember>>(ctx, apiPath("/members")));
}

// An organisation role is changed by a POST to a path of its own below the member, whereas
// upsertProjectMember sends a PUT to the membership itself.
void Client::updateMemberRole(const Context& ctx, std::string_view principalID, std::string_view role) {
  sendOnly(ctx, "POST", apiPath("/members/{}/role", {principalID}), Document{{"role", std::string(role)}});
}

void Client::removeOrgMember(const Context& ctx, std::string_view principalID) {
  sendNothing(ctx, "DELETE", apiPath("/members/{}", {principalID}));
}

List<ProjectMember> Client::listProjectMembers(const Context& ctx, std::string_view projectID) {
  return emptyWhenNull(get<List<ProjectMember>>(ctx, apiPath("/projects/{}/members", {projectID})));
}

// The project and the principal are both in the path, so the body carries only the role.
// removeProjectMember uses the same path with DELETE.
void Client::upsertProjectMember(const Context& ctx, std::string_view projectID, std::string_view principalID,
                                 std::string_view role) {
  sendOnly(ctx, "PUT", apiPath("/projects/{}/members/{}", {projectID, principalID}),
           Document{{"role", std::string(role)}});
}

void Client::removeProjectMember(const Context& ctx, std::string_view projectID, std::string_view principalID) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/members/{}", {projectID, principalID}));
}

InvitationCreated Client::createInvitation(const Context& ctx, const CreateInvitationRequest& request) {
  return send<InvitationCreated>(ctx, "POST", apiPath("/invitations"), request);
}

List<Invitation> Client::listInvitations(const Context& ctx) {
  return emptyWhenNull(get<List<Invitation>>(ctx, apiPath("/invitations")));
}

// Revoking goes by the invitation's id, while acceptInvitation puts the token in the same place of
// the path; the two values are not interchangeable.
void Client::revokeInvitation(const Context& ctx, std::string_view invitationID) {
  sendNothing(ctx, "DELETE", apiPath("/invitations/{}", {invitationID}));
}

void Client::acceptInvitation(const Context& ctx, std::string_view invitationToken) {
  // The token in the path is all that names the invitation, so no body is sent.
  sendNothing(ctx, "POST", apiPath("/invitations/{}/accept", {invitationToken}));
}

}  // namespace vorn::client
