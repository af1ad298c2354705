// API records as JSON: written back as they were read, request records in
// their wire form, and values that do not fit refused.

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "client/records.h"
#include "client/time_json.h"

namespace vorn::client {
namespace {

// Decodes into T and encodes again, so a caller comparing the result with its input notices a
// field that T drops, renames or reorders, and a null that turns into an absent key or a zero. T
// cannot be deduced from the arguments, so callers name it.
template <class T>
std::string roundTrip(const std::string& text) {
  return json::encode(json::decode<T>(text));
}

// Returns the message of the Error that decoding throws, or an empty string when the text is
// accepted. Another exception type is not caught here and fails the calling test.
template <class T>
std::string decodeError(const std::string& text) {
  try {
    json::decode<T>(text);
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

// The comparison is on text, not on parsed JSON. A new case must therefore be spelled exactly as
// the encoder writes it: no spaces, keys in the record's own order, map keys sorted and numbers in
// the encoder's form, such as 42 rather than 42.0.
TEST(RecordsTest, WritesBackWhatWasReadKeyForKey) {
  struct Case {
    std::string name;
    // Holds one instantiation of the template, which lets records of different types share a
    // single table.
    std::function<std::string(const std::string&)> roundTrip;
    std::string text;
  };
  // Several cases carry values that are easily lost. A finished run keeps exit_code 0 while a
  // running one has no such key, and a null limit stays distinct from a limit of 0. Times keep
  // their offset and their fraction, so +01:00 is not turned into UTC and .5 is not padded.
  // RunningVMs holds the largest int64, 9223372036854775807, which a detour through a double would
  // round. In the log line, U+0001 comes back as an escape but é as plain UTF-8.
  std::vector<Case> cases = {
      {"Deployment with labels and env", roundTrip<Deployment>,
       R"({"id":"d1","project_id":"p1","app_name":"web","kind":"sandbox","image":"img:1","status":"running","cpu":2,"memory_mb":512,"port":8080,"hostname":"web.vorn.example","service_scope":"public","labels":{"a":"1","vorn-preview":"true"},"created_at":"2025-01-01T00:00:00Z","min_replicas":1,"max_replicas":3,"exec_enabled":true,"replicas":2,"env":{"A":"x"}})"},
      {"Deployment without optional maps", roundTrip<List<Deployment>>,
       R"([{"id":"d1","project_id":"","app_name":"","image":"","status":"","cpu":0,"memory_mb":0,"port":0,"hostname":"","service_scope":"","created_at":"","min_replicas":0,"max_replicas":0,"exec_enabled":false,"replicas":0}])"},
      {"JobRun running and finished with exit code 0", roundTrip<List<JobRun>>,
       R"([{"run":"r1","started":"2025-01-01T10:00:00+01:00"},{"run":"r2","started":"2025-01-01T10:00:00.123456789Z","ended":"2025-01-01T10:00:30.5Z","seconds":30,"exit_code":0}])"},
      {"Approval with nulls and offsets", roundTrip<Approval>,
       R"({"id":"ap","agent":"bot","action":"deploy","method":"POST","path":"/api/v1/x","status":"pending","requested_by":"tok","created_at":"2025-02-03T04:05:06-07:30","expires_at":"0001-01-01T00:00:00Z","decided_by":null,"decided_at":null,"used_at":"2025-02-03T05:00:00Z"})"},
      {"AgentBudget without limits and with a zero limit", roundTrip<List<AgentBudget>>,
       R"([{"agent":"a","daily_limit_eur":null,"max_vms":null,"spent_today_eur":0.25,"running_vms":1,"updated_by":"","updated_at":""},{"agent":"b","daily_limit_eur":0,"max_vms":0,"spent_today_eur":0,"running_vms":0,"updated_by":"u","updated_at":"t"}])"},
      {"Volume detached", roundTrip<Volume>,
       R"({"id":"v","name":"data","size_gb":10,"status":"detached","attached_deployment_id":null,"mount_path":null,"created_at":"c"})"},
      {"DeploymentEvents", roundTrip<DeploymentEvents>,
       R"({"events":[{"id":"e","action":"resize","outcome":"ok","detail":"","vcpu":2,"memory_mb":null,"actor":"me","created_at":"c"}],"total":12})"},
      {"DeploymentEvents without list", roundTrip<DeploymentEvents>, R"({"events":null,"total":0})"},
      {"Team with null and empty lists", roundTrip<Team>, R"({"id":"t","name":"ops","members":null,"projects":[]})"},
      {"LogHistory", roundTrip<LogHistory>,
       R"({"from":"2025-01-01T00:00:00Z","to":"2025-01-01T01:00:00.000000001+14:00","lines":[{"time":"2025-01-01T00:00:00.1Z","stream":"stderr","alloc":"","line":"a \"quoted\" line\twith tab \u0001 and é"}],"runs":2,"truncated":false})"},
      {"DeploymentMetrics", roundTrip<DeploymentMetrics>,
       R"({"allocations":1,"range":"1h","series":[{"name":"cpu","unit":"percent","points":[{"T":1700000000,"V":0.1},{"T":1700000060,"V":42},{"T":1700000120,"V":1e-07}]}],"step_seconds":60})"},
      {"ProjectEgress", roundTrip<ProjectEgress>,
       R"({"project":"p","mode":"deny","rules":[{"target":"a.example","proto":"tcp","port":443,"addresses":["1.2.3.4"],"stale":true},{"target":"b"}],"blocked_by_operator":true})"},
      {"SnapshotPolicy with last run", roundTrip<SnapshotPolicy>,
       R"({"configured":true,"enabled":true,"hour_utc":3,"keep":7,"last_run_at":"t","last_status":"","last_error":""})"},
      {"Balance with and without spendable credit", roundTrip<List<Balance>>,
       R"([{"balance_micro_eur":-5,"balance_eur":-5e-06,"billing_mode":"prepaid","promotional_credit_micro_eur":0,"spendable_credit_micro_eur":0,"grace_until":""},{"balance_micro_eur":0,"balance_eur":0,"billing_mode":"","promotional_credit_micro_eur":0,"spendable_credit_micro_eur":null,"grace_until":"g"}])"},
      {"PAT", roundTrip<PAT>,
       R"({"id":"t","name":"n","scope":"s","created_at":"c","last_used_at":"l","expires_at":null,"expired":false,"project_id":"p","agent":null})"},
      {"DeploymentAlert", roundTrip<DeploymentAlert>,
       R"({"id":"a","metric":"cpu","unit":"percent","threshold":80.5,"for_seconds":300,"enabled":true,"state":"ok","breached_since":"b","channels":["c1"]})"},
      {"NotificationChannel", roundTrip<NotificationChannel>,
       R"({"id":"c","name":"ops","kind":"webhook","enabled":true,"last_sent_at":"t","last_error":"e","signing_key":"k"})"},
      {"Org", roundTrip<Org>,
       R"({"ID":"o","ZitadelID":"z","Name":"Acme","VmCap":-2147483648,"RunningVMs":9223372036854775807,"MaxProjects":2147483647,"CreatedAt":"c"})"},
      {"DeploymentSchedule", roundTrip<DeploymentSchedule>,
       R"({"enabled":true,"start_cron":"0 8 * * 1-5","stop_cron":"0 18 * * 1-5","timezone":"Europe/Amsterdam","next_start_at":"s"})"},
      {"BillingProfile", roundTrip<BillingProfile>,
       R"({"recipient_type":"company","name":"Acme","email":"e","street":"s","postal_code":"1","city":"c","country":"NL","vat_number":"v","organization_number":"o","vat_rate":"21","vat_reverse_charge":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text is input and expected output. EXPECT rather than ASSERT lets the remaining
    // cases run after a mismatch.
    EXPECT_EQ(c.roundTrip(c.text), c.text);
  }
}

TEST(RecordsTest, WritesMapsWithSortedKeysAndAbsentFieldsAsZero) {
  // The unknown key is skipped together with its nested value, and the two text fields missing
  // from the input are written as empty strings rather than left out.
  EXPECT_EQ(roundTrip<TeamProject>(R"({"role":"editor","unknown":[1,{"x":null}]})"),
            R"({"project_id":"","project_name":"","role":"editor"})");
  // The keys arrive as z, a, m and must leave as a, m, z, so the output does not depend on the
  // order of the input.
  Deployment deployment = json::decode<Deployment>(R"({"labels":{"z":"1","a":"2","m":"3"}})");
  EXPECT_EQ(json::toJson(deployment)["labels"].dump(), R"({"a":"2","m":"3","z":"1"})");
}

TEST(RecordsTest, KeepsNullAbsentAndZeroApart) {
  // The two runs differ only in exit_code: absent in the first, 0 in the second.
  auto runs = json::decode<List<JobRun>>(R"([{"run":"r"},{"run":"r","exit_code":0}])");
  EXPECT_FALSE(runs[0].exitCode.has_value());
  EXPECT_FALSE(runs[0].ended.has_value());
  // An empty optional never equals 0, so this also checks that the value is present.
  EXPECT_EQ(runs[1].exitCode, 0);
  // The start time is not optional, so a missing key shows up as the zero time instead of an empty
  // value.
  EXPECT_TRUE(runs[0].started.isZero());

  // A list remembers whether it was read from null or from [], which is what lets the round trips
  // above write each back unchanged.
  EXPECT_TRUE(json::decode<List<Project>>("null").isNull());
  EXPECT_FALSE(json::decode<List<Project>>("[]").isNull());
  EXPECT_EQ(json::decode<Team>(R"({"members":null})").members.isNull(), true);
}

TEST(RecordsTest, WritesRequestsInTheirWireForm) {
  struct Case {
    std::string name;
    // Already encoded when the table is built, because the request types differ and the table can
    // hold only their text.
    std::string written;
    std::string want;
  };
  // The zero, the false and the empty list are set values and must all be written. The next
  // request leaves the same three fields as nullopt, and their keys disappear.
  DeploymentAlertRequest alertWithChannels{"cpu", 80, 0, false, std::vector<std::string>{}};
  DeploymentAlertRequest alertWithout{"memory", 0.5, std::nullopt, std::nullopt, std::nullopt};
  SnapshotPolicyRequest hourOnly{std::nullopt, 0, std::nullopt};
  // Shows which unset fields are still sent: env goes out as null and the replica counts as 0,
  // while labels, volumes and the health check type and port are left out.
  CreateDeploymentRequest minimal;
  minimal.appName = "web";
  // Starts as a copy of the minimal request, so the two expected texts differ only by the fields
  // set below.
  CreateDeploymentRequest full = minimal;
  full.env = TextMap({{"B", "2"}, {"A", "1"}});
  full.labels = TextMap({{"vorn-managed-db", "pg"}});
  full.serviceScope = "private";
  full.healthCheckType = "tcp";
  full.healthCheckPort = 5432;
  full.volumes = {{"vol-1", "/data"}};
  full.verifyDomains = true;
  full.staged = true;
  // The empty project roles are written as null, unlike the empty channels of the alert above,
  // which are written as [].
  CreateInvitationRequest invitation{"e@x", "member", {}};
  // Six texts go in but five keys come out: of the two empty ones, invite_code is still written
  // and the other is left out.
  SignupRequest signup{"e", "u", "p", "o", "", ""};
  std::vector<Case> cases = {
      {"alert with empty channels", json::encode(alertWithChannels),
       R"({"metric":"cpu","threshold":80,"for_seconds":0,"enabled":false,"channels":[]})"},
      {"alert without options", json::encode(alertWithout), R"({"metric":"memory","threshold":0.5})"},
      {"snapshot policy with hour 0", json::encode(hourOnly), R"({"hour_utc":0})"},
      {"minimal deployment", json::encode(minimal),
       R"({"app_name":"web","image":"","cpu":0,"memory_mb":0,"port":0,"env":null,"health_path":"","scale_to_zero":false,"min_replicas":0,"max_replicas":0})"},
      {"full deployment", json::encode(full),
       R"({"app_name":"web","image":"","cpu":0,"memory_mb":0,"port":0,"env":{"A":"1","B":"2"},"labels":{"vorn-managed-db":"pg"},"health_path":"","scale_to_zero":false,"service_scope":"private","health_check_type":"tcp","health_check_port":5432,"volumes":[{"volume_id":"vol-1","mount_path":"/data"}],"min_replicas":0,"max_replicas":0,"verify_domains":true,"staged":true})"},
      {"invitation without projects", json::encode(invitation), R"({"email":"e@x","org_role":"member","project_roles":null})"},
      {"signup", json::encode(signup), R"({"email":"e","username":"u","password":"p","org_name":"o","invite_code":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.want);
  }
}

// A message starts with the path to the offending value, as in series[0].points[1].V, followed by
// a colon and the reason. A mismatch at the root has no path, so its message is the reason alone.
TEST(RecordsTest, RefusesValuesThatDoNotFitTheirField) {
  struct Case {
    std::string name;
    std::function<std::string(const std::string&)> decodeError;
    std::string text;
    std::string error;
  };
  // The integer cases sit at or beyond the limits: -2147483649 is one below the int32 minimum and
  // 9223372036854775808 one above the int64 maximum. In the first case the empty object decodes,
  // so the error names index 1. The bidi literal is split before the 1 because a hex escape would
  // otherwise swallow that digit. For the last two cases, the six characters before the bad byte
  // put it at column 7, and parsing stops at the first byte of the two-byte C1 character, so only
  // \xc2 is quoted.
  std::vector<Case> cases = {
      {"int32 overflow", decodeError<List<Deployment>>, R"([{},{"cpu":3000000000}])",
       "[1].cpu: number 3000000000 overflows int32"},
      {"int32 underflow", decodeError<Org>, R"({"VmCap":-2147483649})", "VmCap: number -2147483649 overflows int32"},
      {"int64 overflow", decodeError<Project>, R"({"vni":9223372036854775808})",
       "vni: number 9223372036854775808 overflows int64"},
      {"fraction into an integer", decodeError<Project>, R"({"vni":1.5})", "vni: expected int64, got the number 1.5"},
      {"text into an integer", decodeError<Project>, R"({"vni":"7"})", "vni: expected int64, got a string"},
      {"number into text", decodeError<Project>, R"({"name":7})", "name: expected a string, got the number 7"},
      {"nested value", decodeError<DeploymentMetrics>, R"({"series":[{"points":[{"V":1},{"V":"high"}]}]})",
       "series[0].points[1].V: expected a number, got a string"},
      {"bad time", decodeError<LogLine>, R"({"time":"yesterday"})", "time: \"yesterday\" is not an RFC 3339 time"},
      {"impossible day", decodeError<JobRun>, R"({"started":"2025-02-30T00:00:00Z"})",
       "started: \"2025-02-30T00:00:00Z\" is not an RFC 3339 time"},
      {"map of non-texts", decodeError<Deployment>, R"({"labels":{"a":1}})", "labels.a: expected a string, got the number 1"},
      {"object for a list", decodeError<List<Project>>, R"({"id":"p"})", "expected an array, got an object"},
      // Quoted reply bytes are made visible.
      {"bidi control in a time", decodeError<LogLine>, "{\"time\":\"\xe2\x80\xae" "1\"}",
       "time: \"\\u202e1\" is not an RFC 3339 time"},
      {"C1 control in a map key", decodeError<Deployment>, "{\"labels\":{\"\xc2\x9b\":1}}",
       "labels.\\u009b: expected a string, got the number 1"},
      {"DEL where a value belongs", decodeError<Project>, "{\"id\":\x7f}",
       "parse error at line 1, column 7: syntax error while parsing value - invalid literal; last read: '\"id\":\\x7f'"},
      {"C1 control where a value belongs", decodeError<Project>, "{\"id\":\xc2\x9b}",
       "parse error at line 1, column 7: syntax error while parsing value - invalid literal; last read: '\"id\":\\xc2'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text that is wrongly accepted yields an empty string, which matches none of the expected
    // messages.
    EXPECT_EQ(c.decodeError(c.text), c.error);
  }
}

TEST(RecordsTest, RefusesFloatsJsonCannotCarry) {
  // JSON has no notation for NaN, so encoding must throw instead of producing text.
  DeploymentAlertRequest request{"cpu", std::nan(""), std::nullopt, std::nullopt, std::nullopt};
  EXPECT_THROW(json::encode(request), Error);
}

// An empty outcome means undecided. A running deployment is ready when its second field is true
// and the serving ID is empty or equals the created one. When another deployment serves, the last
// flag decides: with d0 serving and d1 created, false stays undecided and true means reverted,
// even when the status is dead. That flag does not revert d1 while d1 itself serves. Without a
// created ID there is nothing to compare, so d0 serving counts as ready.
TEST(RolloutOutcomeTest, DecidesByTheServingDeployment) {
  struct Case {
    DeploymentStatus status;
    std::string created;
    std::string want;
  };
  std::vector<Case> cases = {
      {{"running", true, "", false}, "d1", "ready"},
      {{"running", true, "d1", false}, "d1", "ready"},
      {{"running", false, "d1", true}, "d1", ""},
      {{"pending", true, "", false}, "d1", ""},
      {{"running", true, "d0", false}, "d1", ""},
      {{"running", true, "d0", true}, "d1", "reverted"},
      {{"dead", false, "d0", true}, "d1", "reverted"},
      {{"running", true, "d0", true}, "", "ready"},
  };
  for (const Case& c : cases) {
    // The cases have no names, so a failure prints the status and both IDs. The two flags are not
    // printed; rows that differ only in them are told apart by the expected outcome.
    EXPECT_EQ(c.status.rolloutOutcome(c.created), c.want)
        << c.status.nomadStatus << " " << c.status.servingDeploymentID << " " << c.created;
  }
}

}  // namespace
}  // namespace vorn::client
