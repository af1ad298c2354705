#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "auth/sign_in.h"
#include "auth/token.h"
#include "base/context.h"
#include "client/errors.h"
#include "client/records.h"
#include "http/http.h"

namespace vorn::client {

// The optional limits of an organisation change; only the given ones are sent.
// Whether setTeamMember puts the principal into the team or takes it out.
enum class Membership { add, remove };
// Whether an agent's actions wait for a person's approval.
enum class Approvals { required, notRequired };
// Whether console and exec are allowed in an app.
enum class ExecAccess { on, off };
// Whether the log stream stays open for new lines or ends after the recent ones.
enum class LogStream { follow, recent };

struct OrgLimitsChange {
  std::optional<int32_t> maxProjects;
  std::optional<int32_t> vmCap;
  std::optional<int32_t> maxCpu;
  std::optional<int32_t> maxMemoryMb;
};

// A context that carries its own approval id for the requests made with it;
// a non-empty id wins over the client's default.
Context approvalContext(const Context& ctx, std::string approvalID);

// The platform API client: one method per API operation. Requests carry
// "Authorization: Bearer <token>", X-Vorn-Org when an organisation is
// selected and X-Vorn-Approval when an approval id is known; an expired
// stored sign-in is renewed (once, under concurrent requests) and saved
// before the request. Failures come back as Error: HttpStatusError (the
// platform's error text unchanged, or "server returned HTTP %d"),
// ApprovalRequiredError, ReplicaChoiceError or DomainVerificationError;
// transport failures as "request <method> <path>: …". A Client may serve several threads at once.
class Client {
 public:
  // What New does: API base URL, sign-in host, OAuth client id, sign-in.
  Client(std::string baseURL, std::string_view authDomain, std::string_view clientID, auth::Token token);
  Client(std::string baseURL, auth::SignInServer signIn, auth::Token token);

  void setApproval(std::string approvalID);
  // Replaces the selected organisation (identity-provider id) in one step;
  // empty for none.
  void setOrg(std::string org);
  std::string org() const;
  const std::string& baseURL() const { return baseURL_; }
  // Where the requests take their connections from and leave them for the
  // next, so that many short requests share few connections; null (the
  // default) for a connection per request.
  void setConnections(std::shared_ptr<http::KeptConnections> connections);
  // The sign-in in use now (a renewed one after a renewal).
  auth::Token token() const;

  // Secrets, registry, tokens and teams
  void setSecret(const Context& ctx, std::string_view projectID, std::string_view key, std::string_view value);
  List<Secret> listSecrets(const Context& ctx, std::string_view projectID);
  void deleteSecret(const Context& ctx, std::string_view projectID, std::string_view key);
  RegistryCreds registryCredentials(const Context& ctx);
  PATCreated createPAT(const Context& ctx, std::string_view name, std::string_view scope,
                       const PATOptions& options = {});
  int64_t revokeAgentTokens(const Context& ctx, std::string_view agent);
  void transferOwnership(const Context& ctx, std::string_view principalID);
  List<Team> listTeams(const Context& ctx);
  Team createTeam(const Context& ctx, std::string_view name);
  void deleteTeam(const Context& ctx, std::string_view teamID);
  void setTeamMember(const Context& ctx, std::string_view teamID, std::string_view principalID, Membership membership);
  // An empty role takes the project away from the team.
  void setTeamProject(const Context& ctx, std::string_view teamID, std::string_view projectID, std::string_view role);
  List<PAT> listPATs(const Context& ctx);
  void deletePAT(const Context& ctx, std::string_view tokenID);

  // Agents and approvals
  List<AgentBudget> listAgentBudgets(const Context& ctx);
  AgentBudget setAgentBudget(const Context& ctx, std::string_view agent, std::optional<double> dailyLimitEUR,
                             std::optional<int64_t> maxVMs);
  void deleteAgentBudget(const Context& ctx, std::string_view agent);
  AgentKill killAgent(const Context& ctx, std::string_view agent);
  List<Approval> listApprovals(const Context& ctx, std::string_view status);
  Approval getApproval(const Context& ctx, std::string_view approvalID);
  // decision: "approve" or "deny"
  Approval decideApproval(const Context& ctx, std::string_view approvalID, std::string_view decision);
  void setAgentApproval(const Context& ctx, std::string_view agent, Approvals approvals);

  // Sign-up, organisation and billing
  // Sent without sign-in, organisation or approval.
  SignupResponse signup(const Context& ctx, const SignupRequest& request);
  Org getOrg(const Context& ctx);
  Org createOrg(const Context& ctx, std::string_view name);
  Balance getBalance(const Context& ctx, std::string_view orgID);
  Ledger getLedger(const Context& ctx, int64_t limit, int64_t offset);
  Pricing getPricing(const Context& ctx);
  List<Payment> listPayments(const Context& ctx);
  Checkout createCheckout(const Context& ctx, std::string_view amountEUR);
  BillingProfile getBillingProfile(const Context& ctx);
  BillingProfile putBillingProfile(const Context& ctx, const BillingProfile& profile);
  OrgLimits updateOrgLimits(const Context& ctx, std::string_view orgID, const OrgLimitsChange& change);
  List<MyOrg> listMyOrgs(const Context& ctx);

  // Projects and deployments
  List<Project> listProjects(const Context& ctx);
  Project createProject(const Context& ctx, std::string_view name);
  void deleteProject(const Context& ctx, std::string_view projectID);
  List<Deployment> listDeployments(const Context& ctx, std::string_view projectID);
  Deployment getDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentCreated createDeployment(const Context& ctx, std::string_view projectID,
                                     const CreateDeploymentRequest& request);
  DeploymentCreated createSandbox(const Context& ctx, std::string_view projectID, const CreateSandboxRequest& request);
  void resetDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  void stopDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  void deleteDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentCreated startDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentCreated restartDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentCreated updateDeploymentResources(const Context& ctx, std::string_view projectID, std::string_view app,
                                              int64_t cpu, int64_t memoryMB);
  StagedDeployment getStagedDeployment(const Context& ctx, std::string_view projectID, std::string_view app);
  // decision: "promote" or "discard"
  void decideStagedDeployment(const Context& ctx, std::string_view projectID, std::string_view app,
                              std::string_view decision);
  // A null env is sent as null.
  void setDeploymentEnv(const Context& ctx, std::string_view projectID, std::string_view app, const TextMap& env);
  ImageChange setDeploymentImage(const Context& ctx, std::string_view projectID, std::string_view app,
                                 std::string_view image);
  void setExecEnabled(const Context& ctx, std::string_view projectID, std::string_view app, ExecAccess access);
  DeploymentRevisions listDeploymentRevisions(const Context& ctx, std::string_view projectID, std::string_view app,
                                              int64_t limit);
  RollbackResult rollbackDeployment(const Context& ctx, std::string_view projectID, std::string_view app,
                                    std::string_view revisionID);
  DeploymentSchedule getDeploymentSchedule(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentSchedule putDeploymentSchedule(const Context& ctx, std::string_view projectID, std::string_view app,
                                           const DeploymentScheduleRequest& request);
  void deleteDeploymentSchedule(const Context& ctx, std::string_view projectID, std::string_view app);
  void runJob(const Context& ctx, std::string_view projectID, std::string_view app);
  // The limit is always sent, also when it is 0 or less.
  List<JobRun> listJobRuns(const Context& ctx, std::string_view projectID, std::string_view app, int64_t limit);

  // Observation, logs and remote access
  DeploymentEvents listDeploymentEvents(const Context& ctx, std::string_view projectID, std::string_view app,
                                        int64_t limit);
  DeploymentMetrics getDeploymentMetrics(const Context& ctx, std::string_view projectID, std::string_view app,
                                         std::string_view range);
  List<DeploymentAlert> listDeploymentAlerts(const Context& ctx, std::string_view projectID, std::string_view app);
  DeploymentAlert putDeploymentAlert(const Context& ctx, std::string_view projectID, std::string_view app,
                                     const DeploymentAlertRequest& request);
  void deleteDeploymentAlert(const Context& ctx, std::string_view projectID, std::string_view app,
                             std::string_view alertID);
  LogHistory getLogHistory(const Context& ctx, std::string_view projectID, std::string_view app,
                           std::string_view since, std::string_view until, std::string_view search, int64_t limit);
  // The open body of the live log stream (plain text lines), on a connection
  // without time-out: the caller reads it and closes it, or cancels ctx.
  // Throws "logs: status %d" for a status other than 200, the transport's
  // error unchanged otherwise.
  http::Response streamLogs(const Context& ctx, std::string_view projectID, std::string_view app, LogStream stream);
  ExecSession issueExecSession(const Context& ctx, std::string_view projectID, std::string_view app,
                               const ExecSessionRequest& request);
  AuditLog listAudit(const Context& ctx, int64_t limit, int64_t offset);

  // Domains and network
  DomainChallenge domainChallenge(const Context& ctx, std::string_view projectID, std::string_view domain);
  DomainChallenge verifyDomain(const Context& ctx, std::string_view projectID, std::string_view domain);
  ProjectEgress getProjectEgress(const Context& ctx, std::string_view projectID);
  // Each rule is sent as target, and proto and port when set.
  ProjectEgress setProjectEgress(const Context& ctx, std::string_view projectID, std::string_view mode,
                                 const std::vector<EgressRule>& rules);

  // Members and invitations
  List<OrgMember> listOrgMembers(const Context& ctx);
  void updateMemberRole(const Context& ctx, std::string_view principalID, std::string_view role);
  void removeOrgMember(const Context& ctx, std::string_view principalID);
  List<ProjectMember> listProjectMembers(const Context& ctx, std::string_view projectID);
  void upsertProjectMember(const Context& ctx, std::string_view projectID, std::string_view principalID,
                           std::string_view role);
  void removeProjectMember(const Context& ctx, std::string_view projectID, std::string_view principalID);
  InvitationCreated createInvitation(const Context& ctx, const CreateInvitationRequest& request);
  List<Invitation> listInvitations(const Context& ctx);
  void revokeInvitation(const Context& ctx, std::string_view invitationID);
  // The path value is the invitation's token.
  void acceptInvitation(const Context& ctx, std::string_view invitationToken);

  // Notification channels
  List<NotificationChannel> listNotificationChannels(const Context& ctx);
  NotificationChannel createNotificationChannel(const Context& ctx, std::string_view name, std::string_view kind,
                                                std::string_view url);
  void testNotificationChannel(const Context& ctx, std::string_view channelID);
  void deleteNotificationChannel(const Context& ctx, std::string_view channelID);

  // Volumes and snapshots
  Volume createVolume(const Context& ctx, std::string_view projectID, const CreateVolumeRequest& request);
  List<Volume> listVolumes(const Context& ctx, std::string_view projectID);
  void deleteVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID);
  void resizeVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID, int64_t sizeGB);
  List<Snapshot> listSnapshots(const Context& ctx, std::string_view projectID, std::string_view volumeID);
  // An empty name lets the platform choose one; returns the snapshot's name.
  std::string createSnapshot(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                             std::string_view name);
  void deleteSnapshot(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                      std::string_view snapshot);
  void restoreSnapshot(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                       std::string_view snapshot);
  SnapshotPolicy getSnapshotPolicy(const Context& ctx, std::string_view projectID, std::string_view volumeID);
  SnapshotPolicy putSnapshotPolicy(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                                   const SnapshotPolicyRequest& request);

 private:
  enum class Signing { signedIn, open };
  // Produces the JSON of a request body; empty for a request without body.
  using BodyEncoder = std::function<std::string()>;

  // One request; the reply body when the status is below 400. The body is
  // encoded after the sign-in is settled and only then.
  std::string exchange(const Context& ctx, Signing signing, std::string_view method, const std::string& path,
                       const BodyEncoder& body);
  // The access token to send, renewing an expired sign-in first.
  std::string accessToken(const Context& ctx);
  // The sign-in a renewal starts from: the stored one, unless it is damaged
  // or still holds a refresh token this process has spent, whose successor
  // is the process's own.
  auth::Token signInToRenew(const std::optional<auth::Token>& stored) const;
  // Once the folder takes it, stores the process's sign-in in place of a
  // stored one that still holds a refresh token this process has spent, as
  // a renewal whose save failed leaves it: any process renewing with that
  // one would cost the grant.
  void storeOverSpent();
  std::string approvalFor(const Context& ctx) const;
  std::shared_ptr<http::KeptConnections> connections() const;

  // Typed wrappers over exchange, defined in client/calls.h.
  template <class Result>
  Result get(const Context& ctx, const std::string& path);
  template <class Result, class Body>
  Result send(const Context& ctx, std::string_view method, const std::string& path, const Body& body);
  template <class Result>
  Result sendEmpty(const Context& ctx, std::string_view method, const std::string& path);
  template <class Body>
  void sendOnly(const Context& ctx, std::string_view method, const std::string& path, const Body& body);
  void sendNothing(const Context& ctx, std::string_view method, const std::string& path);
  template <class Result>
  Result getUnder(const Context& ctx, const std::string& path, std::string_view key);

  const std::string baseURL_;
  const auth::SignInServer signIn_;

  mutable std::mutex tokenMutex_;  // held across a renewal
  auth::Token token_;
  // The refresh tokens this process sent and the server answered with a new
  // one, since it last stored its sign-in: the stored one may still hold
  // one of them, which must never be sent again.
  std::set<std::string> spentSinceStored_;

  mutable std::mutex settingsMutex_;
  std::string approval_;
  std::string org_;
  std::shared_ptr<http::KeptConnections> connections_;
};

}  // namespace vorn::client
