// The jobs step of a deploy, in process against the fake platform.

#include <gtest/gtest.h>

#include <sstream>

#include "base/error.h"
#include "client/client.h"
#include "cmd/pipeline/jobs.h"
#include "cmd/platform_paths.h"
#include "session/newest_deployments.h"
#include "support/error_of.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;

// Builds one listed deployment that carries the job labels. The job name is what follows the first
// hyphen, so shop-cleanup gives cleanup; an app name with a hyphen of its own would be cut too
// early. Without a hyphen, npos + 1 wraps to 0 and the whole name is used.
std::string jobJSON(const std::string& name, const std::string& forApp, const std::string& createdAt = "2026-01-01") {
  return R"({"app_name": ")" + name + R"(", "created_at": ")" + createdAt + R"(", "labels": {"vorn-job-for": ")" +
         forApp + R"(", "vorn-job-name": ")" + name.substr(name.find('-') + 1) +
         R"(", "vorn-job-schedule": "@daily"}})";
}

// Calls deployJobs directly against fake_. The config is chosen to leave traces in the requests:
// cpu, memory and port are what a job falls back to, VORN_COMMAND collides with the variable that
// carries a job's command, and the team label belongs to the app and must not reach a job.
class DeployJobs : public ::testing::Test {
 protected:
  DeployJobs() {
    deps_.client = std::make_shared<client::Client>(fake_.url(), auth::SignInServer{fake_.url(), "client"},
                                                    auth::bearerToken("t"));
    config_.app.name = "shop";
    config_.deploy = {.cpu = 2, .memoryMB = 1024, .port = 8080};
    config_.env = {{"A", "1"}, {"VORN_COMMAND", "from env"}};
    config_.labels = {{"team", "web"}};
  }

  void run() { deployJobs(Context(), deps_, out_, err_, project_, config_, "reg.test/acme/shop:abc"); }

  std::string failure() {
    return testing::requiredErrorOf([this] { run(); });
  }

  FakePlatform fake_;
  session::Deps deps_;
  // The id goes into the request paths, the name into the commands that a warning suggests.
  client::Project project_{.id = "p1", .name = "acme"};
  projectfile::VornConfig config_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// Of the four listed deployments only shop-old may go: shop-cleanup is still declared, other-old
// belongs to another app, and shop itself has no job labels. Only shop-old has a DELETE route.
TEST_F(DeployJobs, SendsEveryJobAndRemovesTheUndeclaredOnes) {
  config_.jobs = {{.name = "cleanup", .schedule = "0 3 * * *", .command = "./cleanup --all"},
                  {.name = "report",
                   .schedule = "0 8 * * 1",
                   .command = "./report",
                   .timezone = "Europe/Berlin",
                   .timeout = "30m",
                   .cpu = 1,
                   .memoryMB = 256}};
  fake_.on("POST", kDeploymentsPath).reply(201, R"({"app_name": "x"})");
  fake_.on("GET", kDeploymentsPath)
      .reply(200, "[" + jobJSON("shop-cleanup", "shop") + "," + jobJSON("shop-old", "shop") + "," +
                      jobJSON("other-old", "other") + "," + R"({"app_name": "shop"})" + "]");
  fake_.on("DELETE", kDeploymentsPath + "/shop-old").reply(204);
  run();

  auto sent = fake_.requests("POST", kDeploymentsPath);
  ASSERT_EQ(sent.size(), 2u);
  // The body is compared as text, so the order of the fields counts too. The job's command
  // replaces the VORN_COMMAND from env, while A is passed on. The labels are the job's alone, and
  // the job runs as exactly one internal replica without a health check.
  EXPECT_EQ(sent[0].body,
            R"({"app_name":"shop-cleanup","image":"reg.test/acme/shop:abc","cpu":2,"memory_mb":1024,"port":8080,)"
            R"("env":{"A":"1","VORN_COMMAND":"./cleanup --all"},)"
            R"("labels":{"vorn-job-for":"shop","vorn-job-name":"cleanup","vorn-job-schedule":"0 3 * * *"},)"
            R"("health_path":"/","scale_to_zero":false,"service_scope":"internal","health_check_type":"none",)"
            R"("min_replicas":1,"max_replicas":1})");
  // This job sets its own cpu and memory, which win over the 2 and 1024 of the deploy section,
  // while the port still comes from there. The timeout and timezone labels are sent only for a job
  // that sets them; the body of cleanup has neither.
  EXPECT_NE(sent[1].body.find(R"("cpu":1,"memory_mb":256,"port":8080)"), std::string::npos) << sent[1].body;
  EXPECT_NE(sent[1].body.find(R"("labels":{"vorn-job-for":"shop","vorn-job-name":"report",)"
                              R"("vorn-job-schedule":"0 8 * * 1","vorn-job-timeout":"30m",)"
                              R"("vorn-job-timezone":"Europe/Berlin"})"),
            std::string::npos)
      << sent[1].body;
  EXPECT_EQ(out_.str(),
            "Job cleanup scheduled: 0 3 * * *\n"
            "Job report scheduled: 0 8 * * 1 (Europe/Berlin)\n"
            "Job old is not in vorn.toml any more: removed.\n");
}

// Removing the last job from the project file must still remove it from the platform, so the
// listing is fetched even when there is nothing to send.
TEST_F(DeployJobs, WithoutDeclaredJobsOnlyCleansUpOldOnes) {
  fake_.on("GET", kDeploymentsPath).reply(200, "[" + jobJSON("shop-cleanup", "shop") + "]");
  fake_.on("DELETE", kDeploymentsPath + "/shop-cleanup").reply(204);
  run();
  EXPECT_EQ(out_.str(), "Job cleanup is not in vorn.toml any more: removed.\n");
}

// Without declared jobs a failed look for old ones fails no deploy, but the
// old jobs would run on unseen.
TEST_F(DeployJobs, WithoutDeclaredJobsOnlyWarnsWhenTheOldOnesCannotBeListed) {
  // The first case lists no job of shop, so it ends without a warning or a DELETE. For the
  // failures the advice depends on the status: after a 503 another deploy can do the removal,
  // after a 403 the user gets the commands to find and delete the jobs by hand. The escape
  // character in the platform's text must be printed as \x1b.
  struct Case {
    int status;
    std::string body;
    std::string err;
  } cases[] = {
      {200, R"([{"app_name": "shop"}, )" + jobJSON("other-x", "other") + "]", ""},
      {503, R"({"error": "database is down\u001b[2J"})",
       "Warning: could not check for scheduled jobs to remove: list deployments: database is down\\x1b[2J; deploy "
       "again to remove them\n"},
      // Deploying again would only be refused again.
      {403, R"({"error": "forbidden"})",
       "Warning: could not check for scheduled jobs to remove: list deployments: forbidden; this sign-in may not list "
       "the deployments of project \"acme\" — with one that may, find them with: vornctl jobs list --project acme, "
       "and remove each with: vornctl deployments delete <job> --project acme\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case has its own fake, so the count of one request holds per case. The fake ends with
    // the loop pass, so the client has to be pointed at the new address before run().
    FakePlatform fake;
    deps_.client =
        std::make_shared<client::Client>(fake.url(), auth::SignInServer{fake.url(), "client"}, auth::bearerToken("t"));
    fake.on("GET", kDeploymentsPath).reply(c.status, c.body);
    // Only err_ is emptied between cases. out_ keeps collecting, so the single check after the
    // loop covers all of them.
    err_.str("");
    EXPECT_NO_THROW(run());
    EXPECT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(err_.str(), c.err);
  }
  EXPECT_EQ(out_.str(), "");
}

// The two POST replies are used in order, so cleanup is accepted and report is refused. The error
// names the job, and the line for cleanup stays printed because that job was already sent. There
// is no GET route, as the step stops before it looks for old jobs.
TEST_F(DeployJobs, StopsAtTheFirstFailure) {
  config_.jobs = {{.name = "cleanup", .schedule = "@daily", .command = "x"},
                  {.name = "report", .schedule = "@daily", .command = "y"}};
  fake_.on("POST", kDeploymentsPath).reply(201, "{}").reply(400, R"({"error": "image not found"})");
  EXPECT_EQ(failure(), "job \"report\": image not found");
  EXPECT_EQ(out_.str(), "Job cleanup scheduled: @daily\n");

  // The second half lets the POST succeed, so that the failure comes from the removal of an old
  // job. With declared jobs a refused removal fails the deploy instead of printing a warning.
  FakePlatform other;
  deps_.client =
      std::make_shared<client::Client>(other.url(), auth::SignInServer{other.url(), "client"}, auth::bearerToken("t"));
  config_.jobs.pop_back();
  other.on("POST", kDeploymentsPath).reply(201, "{}");
  other.on("GET", kDeploymentsPath).reply(200, "[" + jobJSON("shop-old", "shop") + "]");
  other.on("DELETE", kDeploymentsPath + "/shop-old").reply(403, R"({"error": "forbidden"})");
  EXPECT_EQ(failure(), "remove job old: forbidden");
}

// Creation times are compared as text, which for dates written this way is also their order in
// time. On a tie the first one listed stays, so "new" wins over "same". The result is ordered by
// app name: b-app, other-job, shop-cleanup, shop-report.
TEST(NewestPerApp, KeepsTheGreatestCreationTextOfEachName) {
  auto d = [](std::string name, std::string created, std::string id, client::TextMap labels = {}) {
    return client::Deployment{
        .id = std::move(id), .appName = std::move(name), .labels = std::move(labels), .createdAt = std::move(created)};
  };
  client::TextMap job{{"vorn-job-for", "shop"}, {"vorn-job-schedule", "@daily"}};
  std::vector<client::Deployment> listing = {
      d("shop-cleanup", "2026-02-01", "old", job),
      d("shop-cleanup", "2026-03-01", "new", job),
      d("shop-cleanup", "2026-03-01", "same", job),
      d("b-app", "2026-01-01", "b"),
      // The newest of this name is no job any more.
      d("shop-report", "2026-01-01", "was-job", job),
      d("shop-report", "2026-05-01", "app"),
      d("other-job", "2026-01-01", "other", {{"vorn-job-for", "other"}, {"vorn-job-schedule", "@hourly"}}),
  };
  auto ids = [](const std::vector<client::Deployment>& kept) {
    std::vector<std::string> result;
    for (const auto& k : kept) result.push_back(k.id);
    return result;
  };
  EXPECT_EQ(ids(session::newestPerApp(listing)), (std::vector<std::string>{"b", "other", "new", "app"}));
  // The newest deployment of a name is picked before jobs are filtered. The January shop-report
  // was a job but the one from May is not, so neither counts; filtering first would bring back
  // "was-job". jobsOf keeps the jobs of one app, scheduledJobs those of all apps.
  EXPECT_EQ(ids(jobsOf(listing, "shop")), (std::vector<std::string>{"new"}));
  EXPECT_EQ(ids(scheduledJobs(listing)), (std::vector<std::string>{"other", "new"}));
}

}  // namespace
}  // namespace vorn::cmd
