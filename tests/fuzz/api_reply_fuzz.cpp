// A reply body of the platform API as the client decodes it. The first byte
// picks the reply type (modulo the number of types), the rest is the body.

#include <iterator>
#include <string>
#include <string_view>

#include "client/calls.h"
#include "fuzz/fuzz_target.h"

namespace vorn::client {
namespace {

struct ReplyType {
  void (*decode)(const std::string& body, std::string_view key);
  std::string_view key = {};  // the member that the reply wraps its value in; empty: none
};

template <class Result>
void decodeAs(const std::string& body, std::string_view key) {
  if (key.empty()) {
    decodeReply<Result>(body);
  } else {
    json::decodeMember<Result>(body, key);
  }
}

// Every type that an operation of the client decodes, by record family.
const ReplyType kReplyTypes[] = {
    // access
    {decodeAs<ExecSession>}, {decodeAs<List<Secret>>}, {decodeAs<RegistryCreds>}, {decodeAs<PATCreated>},
    {decodeAs<List<PAT>>}, {decodeAs<int64_t>, "revoked"}, {decodeAs<AgentBudget>},
    {decodeAs<List<AgentBudget>>, "budgets"}, {decodeAs<AgentKill>}, {decodeAs<Approval>},
    {decodeAs<List<Approval>>, "approvals"},
    // billing
    {decodeAs<Balance>}, {decodeAs<Ledger>}, {decodeAs<Pricing>}, {decodeAs<List<Payment>>, "payments"},
    {decodeAs<Checkout>}, {decodeAs<BillingProfile>},
    // deployments
    {decodeAs<Deployment>}, {decodeAs<List<Deployment>>}, {decodeAs<DeploymentCreated>}, {decodeAs<DeploymentStatus>},
    {decodeAs<StagedDeployment>}, {decodeAs<DeploymentRevisions>}, {decodeAs<RollbackResult>},
    {decodeAs<ImageChange>}, {decodeAs<DeploymentSchedule>}, {decodeAs<List<JobRun>>, "runs"},
    // members
    {decodeAs<List<OrgMember>>}, {decodeAs<List<ProjectMember>>}, {decodeAs<List<Invitation>>},
    {decodeAs<InvitationCreated>}, {decodeAs<Team>}, {decodeAs<List<Team>>, "teams"},
    // network
    {decodeAs<ProjectEgress>}, {decodeAs<DomainChallenge>},
    // observation
    {decodeAs<DeploymentEvents>}, {decodeAs<DeploymentMetrics>}, {decodeAs<LogHistory>}, {decodeAs<DeploymentAlert>},
    {decodeAs<List<DeploymentAlert>>, "alerts"}, {decodeAs<AuditLog>}, {decodeAs<NotificationChannel>},
    {decodeAs<List<NotificationChannel>>, "channels"},
    // orgs
    {decodeAs<Project>}, {decodeAs<List<Project>>}, {decodeAs<Org>}, {decodeAs<List<MyOrg>>, "orgs"},
    {decodeAs<OrgLimits>}, {decodeAs<SignupResponse>},
    // storage
    {decodeAs<Volume>}, {decodeAs<List<Volume>>}, {decodeAs<List<Snapshot>>, "snapshots"},
    {decodeAs<std::string>, "name"}, {decodeAs<SnapshotPolicy>},
};

}  // namespace
}  // namespace vorn::client

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vorn::client::kReplyTypes;
  if (size == 0) return 0;
  const auto& type = kReplyTypes[data[0] % std::size(kReplyTypes)];
  std::string body(vorn::fuzz::text(data + 1, size - 1));
  vorn::fuzz::refusalAllowed([&] { type.decode(body, type.key); });
  return 0;
}
