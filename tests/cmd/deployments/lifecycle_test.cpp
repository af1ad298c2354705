/*
 * Covers listing, showing, stopping, deleting, starting, restarting and resizing deployments. Each
 * test registers a canned reply on the fake platform, runs vornctl through the shared fixture and
 * compares the complete output. Most tests are tables whose rows give the words, the route and the
 * expected text, so a new case is normally a new row. The two update tests divide the flag values
 * between them: those that are sent, and those refused before any request is made.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

class DeploymentLifecycleCmd : public DeploymentsCmd {};

TEST_F(DeploymentLifecycleCmd, ListShowsEveryDeploymentAsSent) {
  // The three records differ in what they leave out. Replicas print as a bare 1 when minimum and
  // maximum are equal, and as 2/1-3 when they are not. A missing service_scope reads as public and
  // missing numbers as 0. Creation times stay untouched: in the fixture's zone a converted 07:02
  // would read 10:02.
  fake_.on("GET", kDeploymentsPath).reply(200, R"([
        {"app_name": "web", "status": "running", "replicas": 1, "min_replicas": 1, "max_replicas": 1,
         "hostname": "web.shop.example", "image": "reg.example/acme/shop/web:abc", "cpu": 1, "memory_mb": 512,
         "port": 8080, "created_at": "2026-12-07T07:02:08Z"},
        {"app_name": "api", "status": "starting", "replicas": 2, "min_replicas": 1, "max_replicas": 3,
         "service_scope": "private", "image": "api:1", "cpu": 2, "memory_mb": 1024, "port": 9000,
         "created_at": "yesterday"},
        {"app_name": "shop-db", "status": "stopped", "labels": {"vorn-managed-db": "postgres"}}
      ])");
  auto r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "APP      STATUS    REPLICAS  SCOPE    HOSTNAME          IMAGE                          CPU  MEM(MB)  PORT  "
      "CREATED\n"
      "web      running   1         public   web.shop.example  reg.example/acme/shop/web:abc  1    512      8080  "
      "2026-12-07T07:02:08Z\n"
      "api      starting  2/1-3     private                    api:1                          2    1024     9000  "
      "yesterday\n"
      "shop-db  stopped   0         public                                                    0    0        0     "
      "\n");
}

TEST_F(DeploymentLifecycleCmd, ListOfNothingSaysSo) {
  // One route is kept and only its reply changes per pass, so "[]" and a bare null have to give
  // the same sentence.
  auto& route = fake_.on("GET", kDeploymentsPath);
  for (const char* reply : {"[]", "null"}) {
    route.reply(200, reply);
    auto r = run({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No deployments for this project.\n");
  }
}

TEST_F(DeploymentLifecycleCmd, GetPrintsLabelledLines) {
  // Labels are expected sorted by key, k before tier, although the reply sends them the other way
  // round. Unlike the list, this view shows the replica range even when both ends are equal.
  // Fields absent from the reply keep their line, with 0 or nothing after the label; only the
  // labels line disappears.
  struct Case {
    std::string reply;
    std::string out;
  } cases[] = {
      {R"({"app_name": "web", "status": "running", "replicas": 2, "min_replicas": 1, "max_replicas": 3,
           "hostname": "web.shop.example", "image": "reg.example/acme/web:abc", "cpu": 1, "memory_mb": 512,
           "port": 8080, "labels": {"tier": "front", "k": "v"}, "created_at": "2026-12-07T07:02:08Z"})",
       "App:       web\n"
       "Status:    running\n"
       "Replicas:  2 (min: 1, max: 3)\n"
       "Scope:     public\n"
       "Hostname:  web.shop.example\n"
       "Image:     reg.example/acme/web:abc\n"
       "CPU:       1\n"
       "Memory MB: 512\n"
       "Port:      8080\n"
       "Labels:    k=v, tier=front\n"
       "Created:   2026-12-07T07:02:08Z\n"},
      // A value cannot forge a line, nor an empty map a labels line.
      {R"({"app_name": "web", "status": "stopped", "service_scope": "private", "labels": {},
           "hostname": "x\nStatus:    healthy\u001b[2J"})",
       "App:       web\n"
       "Status:    stopped\n"
       "Replicas:  0 (min: 0, max: 0)\n"
       "Scope:     private\n"
       "Hostname:  x\\nStatus:    healthy\\x1b[2J\n"
       "Image:     \n"
       "CPU:       0\n"
       "Memory MB: 0\n"
       "Port:      0\n"
       "Created:   \n"},
  };
  auto& route = fake_.on("GET", kWebPath);
  for (const auto& c : cases) {
    route.reply(200, c.reply);
    auto r = run({"get", "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(DeploymentLifecycleCmd, ActionsSayWhatHappened) {
  struct Case {
    std::string verb;
    std::string method;
    std::string route;
    std::string reply;
    std::string out;
  } cases[] = {
      {"stop", "POST", kWebPath + "/stop", "", "Deployment \"web\" stopped.\n"},
      {"delete", "DELETE", kWebPath, "", "Deployment web deleted.\n"},
      {"start", "POST", kWebPath + "/start",
       R"({"app_name": "web", "status": "starting", "hostname": "web.shop.example"})",
       "Deployment \"web\" started. Status: starting\nURL: https://web.shop.example\n"},
      {"restart", "POST", kWebPath + "/restart", R"({"app_name": "web", "status": "running", "hostname": ""})",
       "Deployment \"web\" restarted. Status: running\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    // Picks 204 for the rows without a body and 200 for those whose JSON the command has to read.
    auto& route = fake_.on(c.method, c.route).reply(c.reply.empty() ? 204 : 200, c.reply);
    auto r = run({c.verb, "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(route.hits(), 1);
  }
}

TEST_F(DeploymentLifecycleCmd, FailuresNameTheirStepAndKeepThePlatformsText) {
  // Every row gets the same platform error, so the expected texts differ only in the step named
  // before it. The update row passes --cpu 2 because without a value above zero it would be
  // refused locally and never reach its route.
  struct Case {
    std::vector<std::string> words;
    std::string method;
    std::string route;
    std::string err;
  } cases[] = {
      {{"list"}, "GET", kDeploymentsPath, "Error: list deployments: quota\\x1b[2J\n"},
      {{"get", "web"}, "GET", kWebPath, "Error: get deployment: quota\\x1b[2J\n"},
      {{"stop", "web"}, "POST", kWebPath + "/stop", "Error: stop deployment: quota\\x1b[2J\n"},
      {{"delete", "web"}, "DELETE", kWebPath, "Error: delete deployment: quota\\x1b[2J\n"},
      {{"start", "web"}, "POST", kWebPath + "/start", "Error: start deployment: quota\\x1b[2J\n"},
      {{"restart", "web"}, "POST", kWebPath + "/restart", "Error: restart deployment: quota\\x1b[2J\n"},
      {{"update", "web", "--cpu", "2"},
       "POST",
       kWebPath + "/resources",
       "Error: update deployment resources: quota\\x1b[2J\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    fake_.on(c.method, c.route).reply(409, R"({"error": "quota\u001b[2J"})");
    auto r = run(c.words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(DeploymentLifecycleCmd, UpdateSendsBothValuesUnchangedOnceOneIsAboveZero) {
  // One value above zero is enough, and the other goes out as it stands: 0 when its flag is
  // absent, -1 when that was given. The largest 64-bit integer checks that the number is not
  // passed through a double, which would round it.
  struct Case {
    std::vector<std::string> flags;
    json sent;
  } cases[] = {
      {{"--memory", "512"}, {{"cpu", 0}, {"memory_mb", 512}}},
      {{"--cpu", "2", "--memory", "-1"}, {{"cpu", 2}, {"memory_mb", -1}}},
      {{"--cpu", "9223372036854775807"}, {{"cpu", INT64_MAX}, {"memory_mb", 0}}},
  };
  // The reply is the same for all rows, and the printed line comes from it rather than from the
  // flags: --memory 512 still reports 1024.
  auto& route = fake_.on("POST", kWebPath + "/resources")
                    .reply(200, R"({"app_name": "web", "status": "running", "cpu": 2, "memory_mb": 1024})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.dump());
    std::vector<std::string> words = {"update", "web"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    auto r = run(words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deployment \"web\" updated. CPU: 2, Memory MB: 1024\n");
    // Compares the whole body, so both keys must be present even when only one flag was given.
    EXPECT_EQ(json::parse(fake_.lastRequest("POST", kWebPath + "/resources").body), c.sent);
  }
  // One hit per row, which rules out a repeated or skipped post.
  EXPECT_EQ(route.hits(), 3);
}

TEST_F(DeploymentLifecycleCmd, UpdateRefusesBeforeLookingUpTheProject) {
  // Zero and negative values count as not given, so "-2" with "-512" gets the same message as no
  // flags at all. The last two rows lie one step outside the signed 64-bit range, above and below,
  // and fail while the flag is parsed, with an error that names the flag and repeats the text as
  // typed.
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{}, "Error: at least one of --cpu or --memory must be specified\n"},
      {{"--cpu", "0", "--memory", "0"}, "Error: at least one of --cpu or --memory must be specified\n"},
      {{"--cpu", "-2", "--memory", "-512"}, "Error: at least one of --cpu or --memory must be specified\n"},
      {{"--cpu", "9223372036854775808"},
       "Error: invalid argument \"9223372036854775808\" for \"--cpu\" flag: not a whole number in range\n"},
      {{"--memory", "-9223372036854775809"},
       "Error: invalid argument \"-9223372036854775809\" for \"--memory\" flag: not a whole number in range\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> words = {"update", "web"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    auto r = run(words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The fixture would answer a project look-up without complaint, so the order of checking first
  // and asking later is proved only by this empty log.
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
