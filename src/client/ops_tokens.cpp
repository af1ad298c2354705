// Secrets, registry, tokens and teams.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

void Client::setSecret(const Context& ctx, std::string_view projectID, std::string_view key, std::string_view value) {
  // The key is part of the body here, while deleteSecret puts it in the path.
  sendOnly(ctx, "POST", apiPath("/projects/{}/secrets", {projectID}),
           Document{{"key", std::string(key)}, {"value", std::string(value)}});
}

List<Secret> Client::listSecrets(const Context& ctx, std::string_view projectID) {
  // The list is the whole reply, with no wrapping key, and a null one is turned into an empty list
  // so that callers can loop over it without a test.
  return emptyWhenNull(get<List<Secret>>(ctx, apiPath("/projects/{}/secrets", {projectID})));
}

void Client::deleteSecret(const Context& ctx, std::string_view projectID, std::string_view key) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/secrets/{}", {projectID, key}));
}

RegistryCreds Client::registryCredentials(const Context& ctx) {
  // A POST with no request record, whose reply still has to be decoded.
  return sendEmpty<RegistryCreds>(ctx, "POST", apiPath("/registry/credentials"));
}

PATCreated Client::createPAT(const Context& ctx, std::string_view name, std::string_view scope,
                             const PATOptions& options) {
  // Name and scope are always in the body, even when empty. The three options are added only when
  // set, so default options give a body of just these two keys.
  Document body{{"name", std::string(name)}, {"scope", std::string(scope)}};
  if (options.expiresInDays > 0) body["expires_in_days"] = options.expiresInDays;
  if (!options.projectID.empty()) body["project_id"] = options.projectID;
  if (!options.agent.empty()) body["agent"] = options.agent;
  return send<PATCreated>(ctx, "POST", apiPath("/tokens"), body);
}

int64_t Client::revokeAgentTokens(const Context& ctx, std::string_view agent) {
  std::string path = apiPath("/tokens/agents/{}", {agent});
  // This DELETE has a reply worth reading, so it calls exchange itself instead of sendNothing. The
  // empty braces stand where other calls pass a function that builds the body.
  std::string reply = exchange(ctx, Signing::signedIn, "DELETE", path, {});
  // Only the "revoked" count is taken from the reply. Decoding runs inside withStep, under the
  // step name "decode response".
  return withStep("decode response", [&] { return json::decodeMember<int64_t>(reply, "revoked"); });
}

void Client::transferOwnership(const Context& ctx, std::string_view principalID) {
  // The path says "me" and takes no organisation id; the new owner is named in the body.
  sendOnly(ctx, "POST", apiPath("/orgs/me/owner"), Document{{"principal_id", std::string(principalID)}});
}

List<Team> Client::listTeams(const Context& ctx) { return getUnder<List<Team>>(ctx, apiPath("/teams"), "teams"); }

Team Client::createTeam(const Context& ctx, std::string_view name) {
  return send<Team>(ctx, "POST", apiPath("/teams"), Document{{"name", std::string(name)}});
}

void Client::deleteTeam(const Context& ctx, std::string_view teamID) {
  sendNothing(ctx, "DELETE", apiPath("/teams/{}", {teamID}));
}

void Client::setTeamMember(const Context& ctx, std::string_view teamID, std::string_view principalID,
                           Membership membership) {
  // Adding and removing share one path, and the method alone tells them apart. Whatever is not
  // Membership::add becomes a DELETE, so a new Membership value would remove the member unless it
  // is handled here.
  sendNothing(ctx, membership == Membership::add ? "PUT" : "DELETE", apiPath("/teams/{}/members/{}", {teamID, principalID}));
}

void Client::setTeamProject(const Context& ctx, std::string_view teamID, std::string_view projectID,
                            std::string_view role) {
  // The path has the project before the team, the reverse of the parameter order. Both are string
  // views, so the compiler would not notice a swap.
  std::string path = apiPath("/projects/{}/teams/{}", {projectID, teamID});
  // An empty role means taking the team off the project. A given role is sent with PUT to the same
  // path.
  if (role.empty()) {
    sendNothing(ctx, "DELETE", path);
  } else {
    sendOnly(ctx, "PUT", path, Document{{"role", std::string(role)}});
  }
}

// As in listSecrets, the list is the whole reply and null becomes empty; listTeams instead reads
// its list from under a key.
List<PAT> Client::listPATs(const Context& ctx) { return emptyWhenNull(get<List<PAT>>(ctx, apiPath("/tokens"))); }

void Client::deletePAT(const Context& ctx, std::string_view tokenID) {
  sendNothing(ctx, "DELETE", apiPath("/tokens/{}", {tokenID}));
}

}  // namespace vorn::client
