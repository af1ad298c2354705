// Every API operation against the fake platform: method, raw path and query,
// body bytes, Content-Type and the shape of the reply it returns.

#include <cctype>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "base/files.h"
#include "client/client.h"
#include "client/time_json.h"
#include "support/fake_platform.h"

namespace vorn::client {
namespace {

using testing::FakePlatform;

// A value that needs escaping in every position: space, slash, "?", "%" and
// a non-ASCII letter.
const std::string V = "a b/c?d%e\xC3\xA9";
// A path segment writes the space as %20 and must escape the slash, or the value would split into
// two segments. The two bytes of the last letter are escaped one by one, as %C3%A9.
const std::string P = "a%20b%2Fc%3Fd%25e%C3%A9";  // V path-segment escaped
// Differs from the path form in the space alone, which a query writes as a plus sign.
const std::string Q = "a+b%2Fc%3Fd%25e%C3%A9";    // V query escaped
const std::string VJ = "\"a b/c?d%e\xC3\xA9\"";   // V as JSON

// Built from P, which therefore has to be defined above: constants at namespace scope in one
// source file are initialised in the order in which they are written. The same goes for the volume
// prefix below.
const std::string kDeployment = "/api/v1/projects/" + P + "/deployments/" + P;
const std::string kVolume = "/api/v1/projects/" + P + "/volumes/" + P;

// Turns a decoded reply back into JSON so that a whole structure can be compared as one text. The
// comparison then covers fields the reply did not carry, which appear with their zero value, as
// null or not at all, depending on the type's encoding.
template <class T>
std::string out(const T& value) {
  return json::encode(value);
}

// One row of the table: what to call, the request that must arrive, the answer the platform gives
// and what the caller must get back. The rows hold data and a function only, so a new operation
// needs a row and no new test.
struct Operation {
  // Starts with the exact name of the Client method. A variant adds a space and a remark, as in
  // "createPAT with options", and CoversEveryOperation cuts the name at that space, so a row must
  // not begin with anything else.
  std::string name;
  // Together with the target this is the route the fake platform answers on, so a wrong method or
  // path does not reach the prepared reply.
  std::string method;
  std::string target;               // raw path and query
  // None and an empty object are different things: updateOrgLimits without limits sends "{}" and
  // so must have a Content-Type, while stopDeployment sends neither.
  std::optional<std::string> body;  // exact bytes; none: no body and no Content-Type
  // Given to the client with status 200. A reply that starts with "line" is served as plain text,
  // which is how the log streams are told from the JSON replies.
  std::string reply;
  // Takes the client and context from the test and supplies the other arguments itself. Rows that
  // care about one field return just that field as text, so their result does not have to list the
  // whole structure.
  std::function<std::string(Client&, const Context&)> call;  // the result as JSON, "" for none
  // Comparing it with the decoded reply catches a misnamed field: getOrg, for example, must read
  // the capitalised keys ID and VmCap, while listMyOrgs reads id and zitadel_id.
  std::string result;
};

// Operations without result must not read the reply, so theirs is no JSON.
const std::string kUnread = "<not read>";

// Builds the table anew on each call; one test sends the rows and the other reads their names.
// Most identifiers passed are V, so a place where an operation forgets to escape shows up as a
// different target or body. Results keep the difference between an empty list and null:
// listSecrets turns a null reply into [], while listTeams, whose list sits inside an object, gives
// null when the reply has no such list.
std::vector<Operation> catalogue() {
  // Several operations appear twice because a zero or empty argument changes the request.
  // getLedger with 20 and 40 sends ?limit=20&offset=40, and with 0 and 0 no query. setTeamProject
  // with a role is a PUT and with an empty role a DELETE. This is not uniform: listJobRuns sends
  // limit=0 and even limit=-1, and getLogHistory keeps a bare question mark when it has nothing to
  // ask for. The rows pin these differences, so check them before sharing code between operations.
  return {
      // Secrets, registry, tokens and teams
      {"setSecret", "POST", "/api/v1/projects/" + P + "/secrets", R"({"key":)" + VJ + R"(,"value":"s3cr\"t"})",
       kUnread, [](Client& c, const Context& x) { c.setSecret(x, V, V, "s3cr\"t"); return ""; }, ""},
      {"listSecrets", "GET", "/api/v1/projects/" + P + "/secrets", {}, "null",
       [](Client& c, const Context& x) { return out(c.listSecrets(x, V)); }, "[]"},
      {"deleteSecret", "DELETE", "/api/v1/projects/" + P + "/secrets/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteSecret(x, V, V); return ""; }, ""},
      {"registryCredentials", "POST", "/api/v1/registry/credentials", {}, R"({"username":"u","password":"p"})",
       [](Client& c, const Context& x) { return out(c.registryCredentials(x)); }, R"({"username":"u","password":"p"})"},
      {"createPAT", "POST", "/api/v1/tokens", R"({"name":"ci","scope":"deploy"})",
       R"({"id":"t1","name":"ci","scope":"deploy","token":"vt_x","created_at":"c"})",
       [](Client& c, const Context& x) { return out(c.createPAT(x, "ci", "deploy")); },
       R"({"id":"t1","name":"ci","scope":"deploy","token":"vt_x","created_at":"c","expires_at":null,"project_id":null,"agent":null})"},
      {"createPAT with options", "POST", "/api/v1/tokens",
       R"({"agent":"bot","expires_in_days":30,"name":"ci","project_id":"p1","scope":"agent"})", R"({"id":"t1"})",
       [](Client& c, const Context& x) { return out(c.createPAT(x, "ci", "agent", {30, "p1", "bot"})); },
       R"({"id":"t1","name":"","scope":"","token":"","created_at":"","expires_at":null,"project_id":null,"agent":null})"},
      {"revokeAgentTokens", "DELETE", "/api/v1/tokens/agents/" + P, {}, R"({"revoked":3})",
       [](Client& c, const Context& x) { return std::to_string(c.revokeAgentTokens(x, V)); }, "3"},
      {"transferOwnership", "POST", "/api/v1/orgs/me/owner", R"({"principal_id":)" + VJ + "}", kUnread,
       [](Client& c, const Context& x) { c.transferOwnership(x, V); return ""; }, ""},
      {"listTeams", "GET", "/api/v1/teams", {}, "{}", [](Client& c, const Context& x) { return out(c.listTeams(x)); },
       "null"},
      {"createTeam", "POST", "/api/v1/teams", R"({"name":)" + VJ + "}", R"({"id":"t","name":"n","members":[]})",
       [](Client& c, const Context& x) { return out(c.createTeam(x, V)); },
       R"({"id":"t","name":"n","members":[],"projects":null})"},
      {"deleteTeam", "DELETE", "/api/v1/teams/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteTeam(x, V); return ""; }, ""},
      {"setTeamMember add", "PUT", "/api/v1/teams/" + P + "/members/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.setTeamMember(x, V, V, Membership::add); return ""; }, ""},
      {"setTeamMember remove", "DELETE", "/api/v1/teams/" + P + "/members/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.setTeamMember(x, V, V, Membership::remove); return ""; }, ""},
      {"setTeamProject grant", "PUT", "/api/v1/projects/" + P + "/teams/" + P, R"({"role":"editor"})", kUnread,
       [](Client& c, const Context& x) { c.setTeamProject(x, V, V, "editor"); return ""; }, ""},
      {"setTeamProject revoke", "DELETE", "/api/v1/projects/" + P + "/teams/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.setTeamProject(x, V, V, ""); return ""; }, ""},
      {"listPATs", "GET", "/api/v1/tokens", {}, "null", [](Client& c, const Context& x) { return out(c.listPATs(x)); },
       "[]"},
      {"deletePAT", "DELETE", "/api/v1/tokens/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deletePAT(x, V); return ""; }, ""},

      // Agents and approvals
      {"listAgentBudgets", "GET", "/api/v1/agent-budgets", {}, R"({"budgets":null})",
       [](Client& c, const Context& x) { return out(c.listAgentBudgets(x)); }, "null"},
      {"setAgentBudget without limits", "PUT", "/api/v1/agent-budgets/" + P, R"({"daily_limit_eur":null,"max_vms":null})",
       R"({"agent":"bot","daily_limit_eur":null})",
       [](Client& c, const Context& x) { return out(c.setAgentBudget(x, V, std::nullopt, std::nullopt)); },
       R"({"agent":"bot","daily_limit_eur":null,"max_vms":null,"spent_today_eur":0,"running_vms":0,"updated_by":"","updated_at":""})"},
      {"setAgentBudget with limits", "PUT", "/api/v1/agent-budgets/" + P, R"({"daily_limit_eur":2.5,"max_vms":0})",
       R"({"agent":"bot","daily_limit_eur":2.5,"max_vms":0})",
       [](Client& c, const Context& x) { return out(c.setAgentBudget(x, V, 2.5, 0)); },
       R"({"agent":"bot","daily_limit_eur":2.5,"max_vms":0,"spent_today_eur":0,"running_vms":0,"updated_by":"","updated_at":""})"},
      {"deleteAgentBudget", "DELETE", "/api/v1/agent-budgets/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteAgentBudget(x, V); return ""; }, ""},
      {"killAgent", "POST", "/api/v1/agents/" + P + "/kill", {}, R"({"agent":"bot","revoked_tokens":2,"stopped_vms":1})",
       [](Client& c, const Context& x) { return out(c.killAgent(x, V)); },
       R"({"agent":"bot","revoked_tokens":2,"stopped_vms":1})"},
      {"listApprovals", "GET", "/api/v1/approvals?status=" + Q, {}, R"({"approvals":[]})",
       [](Client& c, const Context& x) { return out(c.listApprovals(x, V)); }, "[]"},
      {"listApprovals without status", "GET", "/api/v1/approvals", {}, R"({})",
       [](Client& c, const Context& x) { return out(c.listApprovals(x, "")); }, "null"},
      {"getApproval", "GET", "/api/v1/approvals/" + P, {},
       R"({"id":"ap","created_at":"2025-01-02T03:04:05.5+02:00","expires_at":"2025-01-02T04:04:05Z","decided_by":null})",
       [](Client& c, const Context& x) { return out(c.getApproval(x, V)); },
       R"({"id":"ap","agent":"","action":"","method":"","path":"","status":"","requested_by":"","created_at":"2025-01-02T03:04:05.5+02:00","expires_at":"2025-01-02T04:04:05Z","decided_by":null,"decided_at":null,"used_at":null})"},
      {"decideApproval", "POST", "/api/v1/approvals/" + P + "/approve", {}, R"({"id":"ap","status":"approved"})",
       [](Client& c, const Context& x) { return c.decideApproval(x, V, "approve").status; }, "approved"},
      {"setAgentApproval", "PUT", "/api/v1/agent-policies/" + P, R"({"require_approval":true})", kUnread,
       [](Client& c, const Context& x) { c.setAgentApproval(x, V, Approvals::required); return ""; }, ""},

      // Sign-up, organisation and billing
      {"signup", "POST", "/api/v1/signup",
       R"({"email":"e@x","username":"u","password":"p","org_name":"o","invite_code":""})",
       R"({"org":{"ID":"o1","Name":"o"},"project":{"id":"p1","name":"default"}})",
       [](Client& c, const Context& x) { return out(c.signup(x, {"e@x", "u", "p", "o", "", ""})); },
       R"({"org":{"ID":"o1","ZitadelID":"","Name":"o","VmCap":0,"RunningVMs":0,"MaxProjects":0,"CreatedAt":""},"project":{"id":"p1","org_id":"","name":"default","vni":0,"created_at":""}})"},
      {"getOrg", "GET", "/api/v1/orgs/me", {}, R"({"ID":"o1","VmCap":4,"RunningVMs":2})",
       [](Client& c, const Context& x) { return out(c.getOrg(x)); },
       R"({"ID":"o1","ZitadelID":"","Name":"","VmCap":4,"RunningVMs":2,"MaxProjects":0,"CreatedAt":""})"},
      {"createOrg", "POST", "/api/v1/orgs", R"({"name":)" + VJ + "}", R"({"ID":"o2"})",
       [](Client& c, const Context& x) { return c.createOrg(x, V).id; }, "o2"},
      {"getBalance", "GET", "/api/v1/orgs/" + P + "/balance", {},
       R"({"balance_micro_eur":1500000,"balance_eur":1.5,"billing_mode":"prepaid","promotional_credit_micro_eur":0,"spendable_credit_micro_eur":0,"grace_until":""})",
       [](Client& c, const Context& x) { return out(c.getBalance(x, V)); },
       R"({"balance_micro_eur":1500000,"balance_eur":1.5,"billing_mode":"prepaid","promotional_credit_micro_eur":0,"spendable_credit_micro_eur":0,"grace_until":""})"},
      {"getLedger", "GET", "/api/v1/balance/ledger?limit=20&offset=40", {}, R"({"entries":null,"total":0})",
       [](Client& c, const Context& x) { return out(c.getLedger(x, 20, 40)); },
       R"({"entries":null,"total":0,"limit":0,"offset":0})"},
      {"getLedger without paging", "GET", "/api/v1/balance/ledger", {}, R"({"entries":[]})",
       [](Client& c, const Context& x) { return out(c.getLedger(x, 0, 0)); },
       R"({"entries":[],"total":0,"limit":0,"offset":0})"},
      {"getPricing", "GET", "/api/v1/pricing", {}, R"({"vcpu_hour_micro_eur":12000})",
       [](Client& c, const Context& x) { return std::to_string(c.getPricing(x).vcpuHourMicroEUR); }, "12000"},
      {"listPayments", "GET", "/api/v1/payments", {}, R"({"payments":[{"id":"pay"}]})",
       [](Client& c, const Context& x) { return c.listPayments(x).at(0).id; }, "pay"},
      {"createCheckout", "POST", "/api/v1/payments/checkout", R"({"amount_eur":"25.00"})",
       R"({"payment_id":"pay","checkout_url":"https://pay","amount_eur":"25.00"})",
       [](Client& c, const Context& x) { return out(c.createCheckout(x, "25.00")); },
       R"({"payment_id":"pay","checkout_url":"https://pay","amount_eur":"25.00"})"},
      {"getBillingProfile", "GET", "/api/v1/billing/profile", {}, R"({"name":"Acme","vat_rate":"21"})",
       [](Client& c, const Context& x) { return out(c.getBillingProfile(x)); },
       R"({"recipient_type":"","name":"Acme","email":"","street":"","postal_code":"","city":"","country":"","vat_number":"","organization_number":"","vat_rate":"21"})"},
      {"putBillingProfile", "PUT", "/api/v1/billing/profile",
       R"({"recipient_type":"company","name":"Acme","email":"","street":"","postal_code":"","city":"","country":"NL","vat_number":"","organization_number":""})",
       R"({"name":"Acme","vat_reverse_charge":true})",
       [](Client& c, const Context& x) {
         // Three fields are set and the others stay empty, yet the expected body lists the empty
         // ones too: a profile is sent whole, so a field the caller leaves blank goes out as an
         // empty text. The VAT rate and the reverse-charge mark are not part of the body, although
         // replies carry them.
         BillingProfile profile;
         profile.recipientType = "company";
         profile.name = "Acme";
         profile.country = "NL";
         // The mark is not set on the profile above, so "reverse" shows that it was read from the
         // reply. The std::string around the choice turns the chosen literal into the type the
         // row's function returns.
         return std::string(c.putBillingProfile(x, profile).vatReverseCharge ? "reverse" : "normal");
       },
       "reverse"},
      {"updateOrgLimits", "PATCH", "/api/v1/orgs/" + P + "/limits", R"({"max_memory_mb":2048,"vm_cap":0})",
       R"({"ID":"o1","VmCap":0})",
       [](Client& c, const Context& x) { return out(c.updateOrgLimits(x, V, {.vmCap = 0, .maxMemoryMb = 2048})); },
       R"({"ID":"o1","Name":"","MaxProjects":0,"VmCap":0,"MaxCpu":0,"MaxMemoryMb":0})"},
      {"updateOrgLimits with none", "PATCH", "/api/v1/orgs/" + P + "/limits", "{}", R"({})",
       [](Client& c, const Context& x) { return c.updateOrgLimits(x, V, {}).id; }, ""},
      {"listMyOrgs", "GET", "/api/v1/orgs/mine", {}, R"({"orgs":[{"id":"o1","zitadel_id":"z1","current":true}]})",
       [](Client& c, const Context& x) { return out(c.listMyOrgs(x)); },
       R"([{"id":"o1","zitadel_id":"z1","name":"","role":"","current":true}])"},

      // Projects and deployments
      {"listProjects", "GET", "/api/v1/projects", {}, "null",
       [](Client& c, const Context& x) { return out(c.listProjects(x)); }, "[]"},
      {"createProject", "POST", "/api/v1/projects", R"({"name":)" + VJ + "}", R"({"id":"p1","vni":7})",
       [](Client& c, const Context& x) { return out(c.createProject(x, V)); },
       R"({"id":"p1","org_id":"","name":"","vni":7,"created_at":""})"},
      {"deleteProject", "DELETE", "/api/v1/projects/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteProject(x, V); return ""; }, ""},
      {"listDeployments", "GET", "/api/v1/projects/" + P + "/deployments", {}, "null",
       [](Client& c, const Context& x) { return out(c.listDeployments(x, V)); }, "[]"},
      {"getDeployment", "GET", kDeployment, {}, R"({"id":"d1","app_name":"web","labels":{},"cpu":1})",
       [](Client& c, const Context& x) { return out(c.getDeployment(x, V, V)); },
       R"({"id":"d1","project_id":"","app_name":"web","image":"","status":"","cpu":1,"memory_mb":0,"port":0,"hostname":"","service_scope":"","created_at":"","min_replicas":0,"max_replicas":0,"exec_enabled":false,"replicas":0})"},
      {"getDeploymentStatus", "GET", kDeployment + "/status", {}, R"({"nomad_status":"running","healthy":true})",
       [](Client& c, const Context& x) { return out(c.getDeploymentStatus(x, V, V)); },
       R"({"nomad_status":"running","healthy":true,"serving_deployment_id":"","rollout_settled":false})"},
      {"createDeployment", "POST", "/api/v1/projects/" + P + "/deployments",
       R"({"app_name":"web","image":"img:1","cpu":1,"memory_mb":512,"port":8080,"env":null,"health_path":"/healthz","scale_to_zero":false,"min_replicas":1,"max_replicas":2})",
       R"({"id":"d2","next_url":"https://next"})",
       [](Client& c, const Context& x) {
         // Environment and scale-to-zero are left alone here and still appear in the body, as
         // "env":null and "scale_to_zero":false. The key order of the body is fixed as well, since
         // it is compared byte for byte and not as parsed JSON.
         CreateDeploymentRequest request;
         request.appName = "web";
         request.image = "img:1";
         request.cpu = 1;
         request.memoryMB = 512;
         request.port = 8080;
         request.healthPath = "/healthz";
         request.minReplicas = 1;
         request.maxReplicas = 2;
         // The whole structure is compared because the reply holds just an id and a next_url. The
         // expected cpu of 0, against the 1 that was asked for, shows that the result is built
         // from the reply and that nothing is copied over from the request.
         return out(c.createDeployment(x, V, request));
       },
       R"({"id":"d2","project_id":"","app_name":"","image":"","status":"","nomad_job_id":"","cpu":0,"memory_mb":0,"port":0,"hostname":"","next_url":"https://next","min_replicas":0,"max_replicas":0,"replicas":0})"},
      {"createSandbox", "POST", "/api/v1/projects/" + P + "/deployments",
       R"({"kind":"sandbox","app_name":"box","cpu":2,"env":{"A":"1","B":"2"}})", R"({"id":"d3"})",
       [](Client& c, const Context& x) {
         // Goes to the same path as createDeployment; what sets it apart is "kind":"sandbox" in
         // the body, which the caller does not supply. Beyond that the body holds just the three
         // fields set here, so unset ones are left out and not sent as zeros the way a
         // deployment's are.
         CreateSandboxRequest request;
         request.appName = "box";
         request.cpu = 2;
         // Given with B first, but the body must have A first: the map is written in key order,
         // whatever the order of insertion. setDeploymentEnv relies on the same rule, and there an
         // empty map made without entries is written as null.
         request.env = TextMap({{"B", "2"}, {"A", "1"}});
         return c.createSandbox(x, V, request).id;
       },
       "d3"},
      {"resetDeployment", "POST", kDeployment + "/reset", {}, kUnread,
       [](Client& c, const Context& x) { c.resetDeployment(x, V, V); return ""; }, ""},
      {"stopDeployment", "POST", kDeployment + "/stop", {}, kUnread,
       [](Client& c, const Context& x) { c.stopDeployment(x, V, V); return ""; }, ""},
      {"deleteDeployment", "DELETE", kDeployment, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteDeployment(x, V, V); return ""; }, ""},
      {"startDeployment", "POST", kDeployment + "/start", {}, R"({"id":"d4"})",
       [](Client& c, const Context& x) { return c.startDeployment(x, V, V).id; }, "d4"},
      {"restartDeployment", "POST", kDeployment + "/restart", {}, R"({"id":"d5"})",
       [](Client& c, const Context& x) { return c.restartDeployment(x, V, V).id; }, "d5"},
      {"updateDeploymentResources", "POST", kDeployment + "/resources", R"({"cpu":2,"memory_mb":1024})",
       R"({"id":"d6","cpu":2})", [](Client& c, const Context& x) { return c.updateDeploymentResources(x, V, V, 2, 1024).id; },
       "d6"},
      {"getStagedDeployment", "GET", kDeployment + "/staged", {}, R"({"id":"s","next_url":""})",
       [](Client& c, const Context& x) { return out(c.getStagedDeployment(x, V, V)); },
       R"({"id":"s","image":"","live_image":"","next_url":"","since":""})"},
      {"decideStagedDeployment", "POST", kDeployment + "/promote", {}, kUnread,
       [](Client& c, const Context& x) { c.decideStagedDeployment(x, V, V, "promote"); return ""; }, ""},
      {"setDeploymentEnv", "POST", kDeployment + "/env", R"({"env":{"A":"","B":"x y"}})", kUnread,
       [](Client& c, const Context& x) { c.setDeploymentEnv(x, V, V, TextMap({{"B", "x y"}, {"A", ""}})); return ""; }, ""},
      {"setDeploymentEnv without env", "POST", kDeployment + "/env", R"({"env":null})", kUnread,
       [](Client& c, const Context& x) { c.setDeploymentEnv(x, V, V, TextMap()); return ""; }, ""},
      {"setDeploymentImage", "POST", kDeployment + "/image", R"({"image":"img:2"})",
       R"({"id":"i","app_name":"web","previous_image":"img:1","image":"img:2"})",
       [](Client& c, const Context& x) { return out(c.setDeploymentImage(x, V, V, "img:2")); },
       R"({"id":"i","app_name":"web","previous_image":"img:1","image":"img:2"})"},
      {"setExecEnabled", "PATCH", kDeployment + "/exec", R"({"enabled":false})", kUnread,
       [](Client& c, const Context& x) { c.setExecEnabled(x, V, V, ExecAccess::off); return ""; }, ""},
      {"listDeploymentRevisions", "GET", kDeployment + "/revisions?limit=5", {}, R"({"revisions":null,"total":9})",
       [](Client& c, const Context& x) { return out(c.listDeploymentRevisions(x, V, V, 5)); },
       R"({"revisions":null,"total":9})"},
      {"listDeploymentRevisions without limit", "GET", kDeployment + "/revisions", {}, R"({})",
       [](Client& c, const Context& x) { return out(c.listDeploymentRevisions(x, V, V, 0)); },
       R"({"revisions":null,"total":0})"},
      {"rollbackDeployment", "POST", kDeployment + "/revisions/" + P + "/rollback", {}, R"({"rolled_to":"r1"})",
       [](Client& c, const Context& x) { return out(c.rollbackDeployment(x, V, V, V)); },
       R"({"app_name":"","image":"","status":"","rolled_to":"r1"})"},
      {"getDeploymentSchedule", "GET", kDeployment + "/schedule", {},
       R"({"enabled":true,"start_cron":"0 8 * * *","next_start_at":null,"next_stop_at":"2025-01-01T18:00:00Z"})",
       [](Client& c, const Context& x) { return out(c.getDeploymentSchedule(x, V, V)); },
       R"({"enabled":true,"start_cron":"0 8 * * *","stop_cron":"","timezone":"","next_stop_at":"2025-01-01T18:00:00Z"})"},
      {"putDeploymentSchedule", "PUT", kDeployment + "/schedule", R"({"start_cron":"","stop_cron":"0 18 * * *","enabled":false})",
       R"({"enabled":false})",
       [](Client& c, const Context& x) {
         // The values are positional, so their order has to follow the fields of the request type.
         // The first, empty one is sent as "start_cron":"" while the third, also empty, does not
         // reach the body; enabled is sent even when false, as switching a schedule off would
         // otherwise be lost.
         return out(c.putDeploymentSchedule(x, V, V, {"", "0 18 * * *", "", false}));
       },
       R"({"enabled":false,"start_cron":"","stop_cron":"","timezone":""})"},
      {"deleteDeploymentSchedule", "DELETE", kDeployment + "/schedule", {}, kUnread,
       [](Client& c, const Context& x) { c.deleteDeploymentSchedule(x, V, V); return ""; }, ""},
      {"runJob", "POST", kDeployment + "/run", {}, kUnread,
       [](Client& c, const Context& x) { c.runJob(x, V, V); return ""; }, ""},
      {"listJobRuns", "GET", kDeployment + "/runs?limit=0", {},
       R"({"runs":[{"run":"r1","started":"2025-01-01T00:00:00Z"},{"run":"r2","started":"2025-01-01T00:00:00Z","ended":"2025-01-01T00:01:00Z","seconds":60,"exit_code":0}]})",
       [](Client& c, const Context& x) { return out(c.listJobRuns(x, V, V, 0)); },
       R"([{"run":"r1","started":"2025-01-01T00:00:00Z"},{"run":"r2","started":"2025-01-01T00:00:00Z","ended":"2025-01-01T00:01:00Z","seconds":60,"exit_code":0}])"},
      {"listJobRuns with a negative limit", "GET", kDeployment + "/runs?limit=-1", {}, R"({})",
       [](Client& c, const Context& x) { return out(c.listJobRuns(x, V, V, -1)); }, "null"},

      // Observation, logs and remote access
      {"listDeploymentEvents", "GET", kDeployment + "/events?limit=3", {},
       R"({"events":[{"id":"e","vcpu":null,"memory_mb":512}],"total":1})",
       [](Client& c, const Context& x) { return out(c.listDeploymentEvents(x, V, V, 3)); },
       R"({"events":[{"id":"e","action":"","outcome":"","detail":"","vcpu":null,"memory_mb":512,"actor":"","created_at":""}],"total":1})"},
      {"listDeploymentEvents without limit", "GET", kDeployment + "/events", {}, R"({"events":[]})",
       [](Client& c, const Context& x) { return out(c.listDeploymentEvents(x, V, V, 0)); },
       R"({"events":[],"total":0})"},
      {"getDeploymentMetrics", "GET", kDeployment + "/metrics?range=" + Q, {},
       R"({"allocations":1,"range":"1h","series":[{"name":"cpu","unit":"percent","points":[{"T":1,"V":0.5},{"T":2,"V":3}]}],"step_seconds":60})",
       [](Client& c, const Context& x) { return out(c.getDeploymentMetrics(x, V, V, V)); },
       R"({"allocations":1,"range":"1h","series":[{"name":"cpu","unit":"percent","points":[{"T":1,"V":0.5},{"T":2,"V":3}]}],"step_seconds":60})"},
      {"getDeploymentMetrics without range", "GET", kDeployment + "/metrics", {}, R"({})",
       [](Client& c, const Context& x) { return out(c.getDeploymentMetrics(x, V, V, "")); },
       R"({"allocations":0,"range":"","series":null,"step_seconds":0})"},
      {"listDeploymentAlerts", "GET", kDeployment + "/alerts", {}, R"({"alerts":[{"id":"a","threshold":80,"channels":[]}]})",
       [](Client& c, const Context& x) { return out(c.listDeploymentAlerts(x, V, V)); },
       R"([{"id":"a","metric":"","unit":"","threshold":80,"for_seconds":0,"enabled":false,"state":""}])"},
      {"putDeploymentAlert", "PUT", kDeployment + "/alerts", R"({"metric":"cpu","threshold":90.5,"channels":[]})",
       R"({"id":"a"})",
       [](Client& c, const Context& x) {
         // Shows the difference between absent and empty. The two nullopt values leave no trace in
         // the body, while the list, present but without entries, is sent as "channels":[].
         // Replacing it with nullopt would change the request.
         DeploymentAlertRequest request{"cpu", 90.5, std::nullopt, std::nullopt, std::vector<std::string>{}};
         return c.putDeploymentAlert(x, V, V, request).id;
       },
       "a"},
      {"deleteDeploymentAlert", "DELETE", kDeployment + "/alerts/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteDeploymentAlert(x, V, V, V); return ""; }, ""},
      {"getLogHistory", "GET", kDeployment + "/logs/history?limit=50&q=disk+full&since=" + Q + "&until=2h", {},
       R"({"from":"2025-01-01T00:00:00Z","lines":[{"time":"2025-01-01T00:00:01.000001Z","stream":"stdout","line":"hi"}],"truncated":true})",
       [](Client& c, const Context& x) { return out(c.getLogHistory(x, V, V, V, "2h", "disk full", 50)); },
       R"({"from":"2025-01-01T00:00:00Z","to":"0001-01-01T00:00:00Z","lines":[{"time":"2025-01-01T00:00:01.000001Z","stream":"stdout","alloc":"","line":"hi"}],"runs":0,"truncated":true})"},
      {"getLogHistory without query", "GET", kDeployment + "/logs/history?", {}, R"({})",
       [](Client& c, const Context& x) { return std::to_string(c.getLogHistory(x, V, V, "", "", "", 0).runs); }, "0"},
      {"streamLogs", "GET", kDeployment + "/logs?follow=true", {}, "line 1\nline 2\n",
       [](Client& c, const Context& x) { return c.streamLogs(x, V, V, LogStream::follow).readAll(); }, "line 1\nline 2\n"},
      {"streamLogs without follow", "GET", kDeployment + "/logs", {}, "line 1\n",
       [](Client& c, const Context& x) { return c.streamLogs(x, V, V, LogStream::recent).readAll(); }, "line 1\n"},
      {"issueExecSession", "POST", kDeployment + "/exec-sessions", R"({"public_key":"ssh-ed25519 AAAA"})",
       R"({"gateway_url":"wss://gw","ticket":"t","user":"app"})",
       [](Client& c, const Context& x) { return out(c.issueExecSession(x, V, V, {"ssh-ed25519 AAAA", ""})); },
       R"({"gateway_url":"wss://gw","ticket":"t","certificate":"","host_key":"","user":"app","expires_at":""})"},
      {"listAudit", "GET", "/api/v1/audit?limit=10&offset=5", {}, R"({"entries":null,"total":0})",
       [](Client& c, const Context& x) { return out(c.listAudit(x, 10, 5)); }, R"({"entries":null,"total":0})"},
      {"listAudit without paging", "GET", "/api/v1/audit", {}, R"({"entries":[{"action":"deploy"}],"total":1})",
       [](Client& c, const Context& x) { return out(c.listAudit(x, 0, 0)); },
       R"({"entries":[{"action":"deploy","actor":"","agent":"","target":"","detail":"","created_at":""}],"total":1})"},

      // Domains and network
      {"domainChallenge", "GET", "/api/v1/projects/" + P + "/domains/challenge?domain=" + Q, {},
       R"({"domain":"x.example","record_type":"TXT","verified":false})",
       [](Client& c, const Context& x) { return out(c.domainChallenge(x, V, V)); },
       R"({"domain":"x.example","record_type":"TXT","record_name":"","record_value":"","verified":false})"},
      {"verifyDomain", "POST", "/api/v1/projects/" + P + "/domains/verify", R"({"domain":)" + VJ + "}",
       R"({"verified":true})", [](Client& c, const Context& x) { return out(c.verifyDomain(x, V, V).verified); }, "true"},
      {"getProjectEgress", "GET", "/api/v1/projects/" + P + "/egress", {},
       R"({"project":"p","mode":"allow","rules":[{"target":"api.example","addresses":["1.2.3.4"],"stale":true}]})",
       [](Client& c, const Context& x) { return out(c.getProjectEgress(x, V)); },
       R"({"project":"p","mode":"allow","rules":[{"target":"api.example","addresses":["1.2.3.4"],"stale":true}],"blocked_by_operator":false})"},
      {"setProjectEgress", "PUT", "/api/v1/projects/" + P + "/egress",
       R"({"mode":"allow","rules":[{"target":"api.example","proto":"tcp","port":443},{"target":"10.0.0.0/8"}]})",
       R"({"mode":"allow"})",
       [](Client& c, const Context& x) {
         // The first rule is filled the way a rule read from the platform would be, with addresses
         // and the stale mark, and neither may be sent back: the body has its target, proto and
         // port alone. In the second rule an empty proto and a port of 0 mean not given, so just
         // the target remains.
         std::vector<EgressRule> rules = {{"api.example", "tcp", 443, List<std::string>{"1.2.3.4"}, true},
                                          {"10.0.0.0/8", "", 0, {}, false}};
         // The result is reduced to the mode, since the row is about the request. The row after it
         // passes no rules and expects "rules":[], so an empty list must not turn into null or
         // vanish from the body.
         return c.setProjectEgress(x, V, "allow", rules).mode;
       },
       "allow"},
      {"setProjectEgress without rules", "PUT", "/api/v1/projects/" + P + "/egress", R"({"mode":"off","rules":[]})",
       R"({"mode":"off"})", [](Client& c, const Context& x) { return c.setProjectEgress(x, V, "off", {}).mode; }, "off"},

      // Members and invitations
      {"listOrgMembers", "GET", "/api/v1/members", {}, "null",
       [](Client& c, const Context& x) { return out(c.listOrgMembers(x)); }, "[]"},
      {"updateMemberRole", "POST", "/api/v1/members/" + P + "/role", R"({"role":"admin"})", kUnread,
       [](Client& c, const Context& x) { c.updateMemberRole(x, V, "admin"); return ""; }, ""},
      {"removeOrgMember", "DELETE", "/api/v1/members/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.removeOrgMember(x, V); return ""; }, ""},
      {"listProjectMembers", "GET", "/api/v1/projects/" + P + "/members", {}, "null",
       [](Client& c, const Context& x) { return out(c.listProjectMembers(x, V)); }, "[]"},
      {"upsertProjectMember", "PUT", "/api/v1/projects/" + P + "/members/" + P, R"({"role":"viewer"})", kUnread,
       [](Client& c, const Context& x) { c.upsertProjectMember(x, V, V, "viewer"); return ""; }, ""},
      {"removeProjectMember", "DELETE", "/api/v1/projects/" + P + "/members/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.removeProjectMember(x, V, V); return ""; }, ""},
      {"createInvitation", "POST", "/api/v1/invitations", R"({"email":"e@x","org_role":"member","project_roles":null})",
       R"({"id":"i","token":"tok","email_sent":true})",
       [](Client& c, const Context& x) { return out(c.createInvitation(x, {"e@x", "member", {}})); },
       R"({"id":"i","token":"tok","email":"","org_role":"","expires_at":"","email_sent":true})"},
      {"createInvitation with projects", "POST", "/api/v1/invitations",
       R"({"email":"e@x","org_role":"member","project_roles":[{"project_id":"p1","role":"editor"}]})", R"({"id":"i"})",
       [](Client& c, const Context& x) { return c.createInvitation(x, {"e@x", "member", {{"p1", "editor"}}}).id; },
       "i"},
      {"listInvitations", "GET", "/api/v1/invitations", {}, "null",
       [](Client& c, const Context& x) { return out(c.listInvitations(x)); }, "[]"},
      {"revokeInvitation", "DELETE", "/api/v1/invitations/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.revokeInvitation(x, V); return ""; }, ""},
      {"acceptInvitation", "POST", "/api/v1/invitations/" + P + "/accept", {}, kUnread,
       [](Client& c, const Context& x) { c.acceptInvitation(x, V); return ""; }, ""},

      // Notification channels
      {"listNotificationChannels", "GET", "/api/v1/orgs/me/channels", {},
       R"({"channels":[{"id":"c","enabled":true,"last_error":""}]})",
       [](Client& c, const Context& x) { return out(c.listNotificationChannels(x)); },
       R"([{"id":"c","name":"","kind":"","enabled":true}])"},
      {"createNotificationChannel", "POST", "/api/v1/orgs/me/channels",
       R"({"kind":"webhook","name":"ops","url":"https://hook/x?a=1&b=2"})", R"({"id":"c","signing_key":"k"})",
       [](Client& c, const Context& x) {
         // The address contains an ampersand, which has to arrive in the body unchanged; an
         // encoder that escapes it for use in HTML would fail here. The result also carries the
         // signing key, a field that the listing of channels does not show when the reply has
         // none.
         return out(c.createNotificationChannel(x, "ops", "webhook", "https://hook/x?a=1&b=2"));
       },
       R"({"id":"c","name":"","kind":"","enabled":false,"signing_key":"k"})"},
      {"testNotificationChannel", "POST", "/api/v1/orgs/me/channels/" + P + "/test", {}, kUnread,
       [](Client& c, const Context& x) { c.testNotificationChannel(x, V); return ""; }, ""},
      {"deleteNotificationChannel", "DELETE", "/api/v1/orgs/me/channels/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteNotificationChannel(x, V); return ""; }, ""},

      // Volumes and snapshots
      {"createVolume", "POST", "/api/v1/projects/" + P + "/volumes", R"({"name":"data","size_gb":10})",
       R"({"id":"v","attached_deployment_id":null,"mount_path":"/data"})",
       [](Client& c, const Context& x) { return out(c.createVolume(x, V, {"data", 10})); },
       R"({"id":"v","name":"","size_gb":0,"status":"","attached_deployment_id":null,"mount_path":"/data","created_at":""})"},
      {"listVolumes", "GET", "/api/v1/projects/" + P + "/volumes", {}, "null",
       [](Client& c, const Context& x) { return out(c.listVolumes(x, V)); }, "[]"},
      {"deleteVolume", "DELETE", kVolume, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteVolume(x, V, V); return ""; }, ""},
      {"resizeVolume", "POST", kVolume + "/resize", R"({"size_gb":20})", kUnread,
       [](Client& c, const Context& x) { c.resizeVolume(x, V, V, 20); return ""; }, ""},
      {"listSnapshots", "GET", kVolume + "/snapshots", {}, R"({})",
       [](Client& c, const Context& x) { return out(c.listSnapshots(x, V, V)); }, "[]"},
      {"createSnapshot", "POST", kVolume + "/snapshots", R"({"name":)" + VJ + "}", R"({"name":"snap-1"})",
       [](Client& c, const Context& x) { return c.createSnapshot(x, V, V, V); }, "snap-1"},
      {"createSnapshot without name", "POST", kVolume + "/snapshots", "{}", R"({"name":"auto-1"})",
       [](Client& c, const Context& x) { return c.createSnapshot(x, V, V, ""); }, "auto-1"},
      {"deleteSnapshot", "DELETE", kVolume + "/snapshots/" + P, {}, kUnread,
       [](Client& c, const Context& x) { c.deleteSnapshot(x, V, V, V); return ""; }, ""},
      {"restoreSnapshot", "POST", kVolume + "/snapshots/" + P + "/restore", {}, kUnread,
       [](Client& c, const Context& x) { c.restoreSnapshot(x, V, V, V); return ""; }, ""},
      {"getSnapshotPolicy", "GET", kVolume + "/snapshot-policy", {}, R"({"configured":true,"hour_utc":0,"last_error":null})",
       [](Client& c, const Context& x) { return out(c.getSnapshotPolicy(x, V, V)); },
       R"({"configured":true,"enabled":false,"hour_utc":0,"keep":0})"},
      {"putSnapshotPolicy", "PUT", kVolume + "/snapshot-policy", R"({"hour_utc":0})", R"({"configured":true})",
       [](Client& c, const Context& x) { return out(c.putSnapshotPolicy(x, V, V, {std::nullopt, 0, std::nullopt}).configured); },
       "true"},
  };
}

// Sends each row to a platform and a client of its own. The result is compared first, then the
// request that arrived. The checks after the call are EXPECTs, so one row can report several
// differences and the loop goes on to the next.
TEST(CatalogueTest, EveryOperationSendsWhatTheApiExpects) {
  auto operations = catalogue();
  for (const Operation& op : operations) {
    // Adds the row's name to the failures below, which would otherwise all point to the same few
    // lines.
    SCOPED_TRACE(op.name);
    // New for each row, so the last request found later cannot stem from an earlier row with the
    // same method and target, as with createDeployment and createSandbox.
    FakePlatform fake;
    // The reply must be registered before the call. It is keyed by the raw target, escapes
    // included, so the platform sees the path as it was sent and not a decoded form in which %2F
    // and a slash would look alike.
    fake.on(op.method, op.target).reply(200, op.reply, op.reply.starts_with("line") ? "text/plain" : "application/json");
    // API and sign-in server both point at the fake, so no row depends on an outside service. The
    // fixed token is what the Authorization check further down expects to see.
    Client client(fake.url(), auth::SignInServer{fake.url(), "client"}, auth::bearerToken("tok"));

    // Stays empty until the call returns. Rows for operations without a result return an empty
    // text and expect one.
    std::string result;
    try {
      // A new Context that nobody cancels, so an operation ends by its reply or by an error.
      result = op.call(client, Context());
    } catch (const Error& e) {
      // A thrown Error is recorded and the rest of the row skipped, because there may be no
      // request to look at. This is also where an operation would end up that tries to parse the
      // text served to those without a result.
      ADD_FAILURE() << "failed: " << e.message();
      continue;
    }
    EXPECT_EQ(result, op.result);

    // Looks the request up by the same method and target, so what follows examines exactly the
    // call the row describes.
    auto request = fake.lastRequest(op.method, op.target);
    EXPECT_EQ(request.target, op.target);
    // A row without a body expects an empty one. That alone cannot tell no body from an empty one,
    // which is why the Content-Type is checked next.
    EXPECT_EQ(request.body, op.body.value_or(""));
    // The header must be there exactly when the row has a body, "{}" included, and must be absent,
    // read here as an empty text, when it has none.
    EXPECT_EQ(request.header("Content-Type"), op.body ? "application/json" : "");
    // Signing up happens before there is an account, so that request must go out without the token
    // even though the client holds one. The comparison is with the full row name: a variant such
    // as "signup with code" would be expected to send the token unless this condition is changed
    // too.
    EXPECT_EQ(request.header("Authorization"), op.name == "signup" ? "" : "Bearer tok");
  }
}

// The operations that Client declares: its public methods that take a
// context first.
std::set<std::string> declaredOperations() {
  // The header is read as text, at a path the build passes in as a macro. A file that does not
  // exist gives an empty text, which ends in an empty set below. The second argument, 1 << 20,
  // limits the read to 1 MiB.
  std::string header = files::readIfExists(CLIENT_HEADER, 1 << 20).value_or("");
  // Matches the exact spelling of the class's opening line, so a base class or a final added there
  // means the search finds nothing and the function returns an empty set; the calling test then
  // stops with a message of its own.
  std::size_t start = header.find("class Client {");
  if (start == std::string::npos) return {};
  // Cuts the text off at the first private section after the class starts, so private helpers that
  // take a context are not counted. If there is no such section the length becomes very large and
  // substr stops at the end of the text.
  std::string declarations = header.substr(start, header.find(" private:", start) - start);
  std::set<std::string> names;
  // An operation is recognised by this text, so its declaration must have the context first, name
  // it ctx and keep the parenthesis and the type on one line. A declaration written otherwise is
  // not seen here, and its row in the table would then count as naming no method.
  const std::string parameter = "(const Context& ctx";
  // Starts each search one character after the last match, so the loop moves forward and ends when
  // find returns npos.
  for (std::size_t at = declarations.find(parameter); at != std::string::npos;
       at = declarations.find(parameter, at + 1)) {
    // Walks back from the parenthesis over the characters of an identifier to find where the name
    // begins. For "void deleteTeam(const Context& ctx" it starts at the parenthesis and stops
    // after the space, which leaves deleteTeam.
    std::size_t begin = at;
    // The test for 0 comes first, because begin - 1 would otherwise wrap around. The cast is
    // needed since isalnum is undefined for negative values, which a plain char can have for
    // non-ASCII bytes.
    while (begin > 0 && (std::isalnum(static_cast<unsigned char>(declarations[begin - 1])) != 0 ||
                         declarations[begin - 1] == '_')) {
      --begin;
    }
    // The range runs from begin up to but not including the parenthesis. Overloads share a name
    // and collapse into one entry, as the variants of a row do on the other side of the
    // comparison.
    names.insert(declarations.substr(begin, at - begin));
  }
  return names;
}

// Keeps the table and the class in step by comparing two sets of names, one from the rows and one
// from the header. It calls no operation and needs no platform.
TEST(CatalogueTest, CoversEveryOperation) {
  std::set<std::string> listed;
  // "setTeamMember add" and "setTeamMember remove" both become setTeamMember. A name without a
  // space makes find return npos, and substr then keeps the whole name.
  for (const Operation& op : catalogue()) listed.insert(op.name.substr(0, op.name.find(' ')));
  std::set<std::string> declared = declaredOperations();
  // Stops here when the header could not be read or the class was not found. Without it, the
  // comparison below would print the whole list of names as a difference and hide the real cause.
  ASSERT_GT(declared.size(), 1u) << "no operations found in " << CLIENT_HEADER;
  // Works in both directions: a method added to Client without a row fails, and so does a row
  // whose method was renamed or removed.
  EXPECT_EQ(listed, declared);
}

}  // namespace
}  // namespace vorn::client
