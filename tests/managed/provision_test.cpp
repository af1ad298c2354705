/*
 * Checks how declared databases are brought into being: missing ones are created, stopped ones
 * started, running ones left alone and conflicts refused. The fixture feeds provision() a
 * RecordingAPI, a fixed password and a FakeClock, so a run does no real waiting and its calls,
 * printed text and stored secrets can be compared exactly. A run first lists deployments and
 * volumes; creation then stores two secrets, makes the volume and the deployment, and polls the
 * status until it is healthy. When a creation fails, the tests expect its completed steps to be
 * undone and the first error to be reported.
 */
#include "managed/provision.h"

#include <gtest/gtest.h>

#include "base/json_mapping.h"
#include "recording_api.h"
#include "support/error_of.h"

namespace vorn::managed {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

constexpr const char* kPassword = "p4ssw0rdp4ssw0rdp4ssw0rdp4ssw0rd";

class Provision : public ::testing::Test {
 protected:
  std::vector<Result> run(const std::vector<Spec>& specs, Duration interval = 1s, Duration timeout = 10s) {
    return provision(
        ctx_, api_, "p1", "shop", specs, interval, timeout, [this](const std::string& text) { printed_ += text; },
        generator_, clock_.timing());
  }

  // The error of a run that must fail.
  std::string failure(const std::vector<Spec>& specs) {
    return testing::requiredErrorOf([&] { run(specs); });
  }

  // Drops the listDeployments and listVolumes records that open a run. The minimum keeps erase
  // within bounds when a run stopped before both were made.
  Calls callsAfterLists() const {
    Calls calls = api_.callTexts();
    calls.erase(calls.begin(), calls.begin() + std::min<size_t>(2, calls.size()));
    return calls;
  }

  static client::Deployment deployment(std::string name, std::string status, client::TextMap labels) {
    return {.appName = std::move(name), .status = std::move(status), .labels = std::move(labels)};
  }

  // Cancellable, so that a test can interrupt the wait from clock_.onSleep.
  Context ctx_ = Context().withCancel();
  RecordingAPI api_;
  FakeClock clock_;
  PasswordGenerator generator_ = [] { return std::string(kPassword); };
  std::string printed_;
};

const Spec kMaria{.name = "db", .engine = "mariadb", .version = "11.4", .sizeGB = 5, .env = "DATABASE_URL"};
const Spec kRedis{.name = "cache", .engine = "redis", .version = "8", .sizeGB = 1, .env = "REDIS_URL"};

TEST_F(Provision, CreatesAMissingDatabaseWithSecretsVolumeAndDeployment) {
  // The wait must go on past both pending and running-but-unhealthy, so these three replies take
  // three polls.
  api_.statuses = {{.nomadStatus = "pending"},
                   {.nomadStatus = "running", .healthy = false},
                   {.nomadStatus = "running", .healthy = true}};
  auto results = run({kMaria});

  // The secrets come before the deployment because its environment refers to one by name, and the
  // volume because the request needs its id.
  EXPECT_EQ(api_.callTexts(),
            (Calls{"listDeployments", "listVolumes", "setSecret SHOP_DB_PASSWORD", "setSecret SHOP_DB_URL",
                   "createVolume shop-db-data 5", "createDeployment shop-db", "getDeploymentStatus shop-db",
                   "getDeploymentStatus shop-db", "getDeploymentStatus shop-db"}));
  // Three sleeps for three polls: the wait sleeps before it asks, also the first time.
  EXPECT_EQ(clock_.sleeps, (std::vector<Duration>{1s, 1s, 1s}));
  // The full URL with the password goes into the stored secret; the result below carries just the
  // reference secret:SHOP_DB_URL.
  EXPECT_EQ(api_.secrets, (std::map<std::string, std::string>{
                              {"SHOP_DB_PASSWORD", kPassword},
                              {"SHOP_DB_URL", std::string("mysql://app:") + kPassword + "@shop-db:3306/app"}}));
  ASSERT_EQ(api_.createdDeployments.size(), 1u);
  EXPECT_EQ(json::encode(api_.createdDeployments[0]),
            R"({"app_name":"shop-db","image":"docker.io/library/mariadb:11.4","cpu":1,"memory_mb":1024,"port":3306,)"
            R"("env":{"MARIADB_DATABASE":"app","MARIADB_PASSWORD":"secret:SHOP_DB_PASSWORD",)"
            R"("MARIADB_RANDOM_ROOT_PASSWORD":"1","MARIADB_USER":"app"},)"
            R"("labels":{"vorn-db-for":"shop","vorn-managed-db":"mariadb"},"health_path":"/","scale_to_zero":false,)"
            R"("service_scope":"internal","health_check_type":"tcp",)"
            R"("volumes":[{"volume_id":"vol-shop-db-data","mount_path":"/var/lib/mysql"}],)"
            R"("min_replicas":1,"max_replicas":1})");
  EXPECT_EQ(results, (std::vector<Result>{{.spec = kMaria,
                                           .names = namesFor("shop", "db"),
                                           .created = true,
                                           .envVar = "DATABASE_URL",
                                           .envValue = "secret:SHOP_DB_URL"}}));
  EXPECT_EQ(printed_,
            "Creating mariadb database shop-db (docker.io/library/mariadb:11.4, 5 GB)...\n"
            "Database shop-db is ready.\n");
}

TEST_F(Provision, RedisGetsAPasswordSecretButNoEnvironmentAndAPlainURL) {
  run({kRedis});
  EXPECT_EQ(api_.secrets.at("SHOP_CACHE_PASSWORD"), kPassword);
  EXPECT_EQ(api_.secrets.at("SHOP_CACHE_URL"), "redis://shop-cache:6379");
  ASSERT_EQ(api_.createdDeployments.size(), 1u);
  const auto& request = api_.createdDeployments[0];
  EXPECT_TRUE(request.env.isNull());
  EXPECT_EQ(request.image, "docker.io/library/redis:8-alpine");
  EXPECT_EQ(request.memoryMB, 256);
  EXPECT_EQ(request.volumes.at(0).mountPath, "/data");
}

TEST_F(Provision, LeavesExistingDatabasesAloneAndStartsStoppedOnes) {
  // shop-cache below carries only the engine label, which is enough for it to be taken as a
  // managed database.
  client::TextMap dbLabels{{"vorn-managed-db", "mariadb"}, {"vorn-db-for", "shop"}};
  // Of two deployments with one name the later one counts.
  api_.deployments = client::List<client::Deployment>(
      {deployment("shop-db", "stopped", dbLabels), deployment("shop-db", "running", dbLabels),
       deployment("shop-cache", "stopped", {{"vorn-managed-db", "redis"}})});
  auto results = run({kMaria, kRedis});

  // Only shop-cache is started, since the later shop-db entry says running. No secret, volume or
  // deployment is made for either.
  EXPECT_EQ(callsAfterLists(), (Calls{"startDeployment shop-cache", "getDeploymentStatus shop-cache"}));
  EXPECT_EQ(printed_, "Database shop-db exists.\nDatabase shop-cache is stopped, starting it.\n");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].created);
  EXPECT_FALSE(results[1].created);
  // The reference follows from the naming scheme, since this run stored no secret.
  EXPECT_EQ(results[1].envValue, "secret:SHOP_CACHE_URL");
}

TEST_F(Provision, RefusesForeignDeploymentsOrphanedVolumesAndFailedStarts) {
  struct Case {
    std::string name;
    std::function<void(RecordingAPI&)> arrange;
    std::string error;
    Calls after;
  } cases[] = {
      {"a deployment of that name that is no database",
       [](RecordingAPI& api) {
         // The label is present but empty, so its mere presence must not make a deployment count
         // as a database.
         api.deployments =
             client::List<client::Deployment>({deployment("shop-db", "running", {{"vorn-managed-db", ""}})});
       },
       "database \"db\": a deployment called \"shop-db\" exists in this project and is not a managed database",
       {}},
      {"a volume without its deployment",
       [](RecordingAPI& api) { api.volumes = client::List<client::Volume>({{.id = "v9", .name = "shop-db-data"}}); },
       "database \"db\": the volume \"shop-db-data\" exists without its deployment. Its data was written with a "
       "password that is no longer known. Delete the volume (vornctl volumes destroy shop-db-data) to start fresh, "
       "or recreate the deployment yourself",
       {}},
      {"a stopped database that cannot be started",
       [](RecordingAPI& api) {
         api.deployments =
             client::List<client::Deployment>({deployment("shop-db", "stopped", {{"vorn-managed-db", "mariadb"}})});
         api.failures["startDeployment shop-db"] = "forbidden";
       },
       "start database shop-db: forbidden",
       {"startDeployment shop-db"}},
      {"a started database that dies",
       [](RecordingAPI& api) {
         api.deployments =
             client::List<client::Deployment>({deployment("shop-db", "stopped", {{"vorn-managed-db", "mariadb"}})});
         // A dead status ends the wait at the first poll instead of letting it run to the timeout.
         api.statuses = {{.nomadStatus = "dead"}};
       },
       "database shop-db failed to start; read its output with: vornctl logs shop-db",
       {"startDeployment shop-db", "getDeploymentStatus shop-db"}},
      {"a failed listing", [](RecordingAPI& api) { api.failures["listVolumes"] = "down"; }, "list volumes: down", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object clears the recorded calls, the failures and the status turn of the case before.
    api_ = RecordingAPI();
    c.arrange(api_);
    EXPECT_EQ(failure({kMaria}), c.error);
    EXPECT_EQ(callsAfterLists(), c.after);  // nothing is created and nothing deleted
  }
}

// The point of failure moves on through the creation steps. The expected calls are those up to and
// including the failing one, which is recorded too, then a deletion for each step that had
// succeeded.
TEST_F(Provision, RemovesExactlyWhatAFailedCreationMade) {
  const Calls made = {"setSecret SHOP_DB_PASSWORD", "setSecret SHOP_DB_URL", "createVolume shop-db-data 5",
                      "createDeployment shop-db"};
  // The deployment goes before the volume it mounts, and the secrets go last.
  const Calls removeAll = {"deleteDeployment shop-db", "deleteVolume vol-shop-db-data", "deleteSecret SHOP_DB_PASSWORD",
                           "deleteSecret SHOP_DB_URL"};
  // For the URL secret, first(2) means both setSecret calls were tried. Only the first worked, so
  // just SHOP_DB_PASSWORD is deleted.
  auto first = [&](size_t n) { return Calls(made.begin(), made.begin() + n); };
  auto join = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Appended only when storing a secret fails; the volume and deployment cases expect their errors
  // without it.
  const std::string scopeHint =
      " (creating secrets needs a token with scope \"all\"; a deploy-scope token can only use databases that "
      "already exist)";
  struct Case {
    std::string name;
    std::function<void(RecordingAPI&, PasswordGenerator&)> arrange;
    std::string error;
    Calls calls;  // after the two listings
  } cases[] = {
      {"generator",
       [](RecordingAPI&, PasswordGenerator& generator) {
         generator = []() -> std::string { throw Error("generate password: no entropy"); };
       },
       "generate password: no entropy",
       {}},
      {"password secret",
       [](RecordingAPI& api, PasswordGenerator&) { api.failures["setSecret SHOP_DB_PASSWORD"] = "forbidden"; },
       "store the database secret: forbidden" + scopeHint, first(1)},
      {"URL secret", [](RecordingAPI& api, PasswordGenerator&) { api.failures["setSecret SHOP_DB_URL"] = "forbidden"; },
       "store the database secret: forbidden" + scopeHint, join(first(2), {"deleteSecret SHOP_DB_PASSWORD"})},
      {"volume", [](RecordingAPI& api, PasswordGenerator&) { api.failures["createVolume shop-db-data 5"] = "quota"; },
       "create volume shop-db-data: quota",
       join(first(3), {"deleteSecret SHOP_DB_PASSWORD", "deleteSecret SHOP_DB_URL"})},
      {"deployment", [](RecordingAPI& api, PasswordGenerator&) { api.failures["createDeployment shop-db"] = "vm cap"; },
       "create database deployment shop-db: vm cap",
       join(first(4), {"deleteVolume vol-shop-db-data", "deleteSecret SHOP_DB_PASSWORD", "deleteSecret SHOP_DB_URL"})},
      {"dead deployment", [](RecordingAPI& api, PasswordGenerator&) { api.statuses = {{.nomadStatus = "dead"}}; },
       "database shop-db failed to start; read its output with: vornctl logs shop-db",
       join(join(made, {"getDeploymentStatus shop-db"}), removeAll)},
      {"clean-up that fails too",
       [](RecordingAPI& api, PasswordGenerator&) {
         api.statuses = {{.nomadStatus = "dead"}};
         // Three of the four deletions fail, yet all four are tried and the error stays that of
         // the dead deployment.
         for (const auto& call :
              {"deleteDeployment shop-db", "deleteVolume vol-shop-db-data", "deleteSecret SHOP_DB_PASSWORD"}) {
           api.failures[call] = "gone wrong";
         }
       },
       "database shop-db failed to start; read its output with: vornctl logs shop-db",
       join(join(made, {"getDeploymentStatus shop-db"}), removeAll)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api_ = RecordingAPI();
    // The generator case replaced it, and the fixture is shared by the cases of this test.
    generator_ = [] { return std::string(kPassword); };
    printed_.clear();
    c.arrange(api_, generator_);
    EXPECT_EQ(failure({kMaria}), c.error);
    EXPECT_EQ(callsAfterLists(), c.calls);
    // Both lines appear in each case, even when the generator failed and there was nothing to
    // delete. Failed deletions add no output.
    EXPECT_EQ(printed_,
              "Creating mariadb database shop-db (docker.io/library/mariadb:11.4, 5 GB)...\n"
              "Removing the half-made database shop-db.\n");
  }
}

TEST_F(Provision, HealthWaitTimesOutWithTheDefaultsAndIsCleanedUp) {
  api_.statuses = {{.nomadStatus = "running", .healthy = false}};
  try {
    // Zero selects the defaults, here 2s between polls and 4m in all.
    run({kMaria}, Duration::zero(), Duration::zero());
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(),
              "database shop-db did not become healthy within 4m0s; read its output with: vornctl logs shop-db");
  }
  // Polled every 2 seconds for 240 seconds.
  EXPECT_EQ(clock_.sleeps, std::vector<Duration>(120, 2s));
  Calls calls = api_.callTexts();
  // One poll follows each sleep, the last one at the full 240 seconds.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "getDeploymentStatus shop-db"), 120);
  EXPECT_EQ(Calls(calls.end() - 4, calls.end()), (Calls{"deleteDeployment shop-db", "deleteVolume vol-shop-db-data",
                                                        "deleteSecret SHOP_DB_PASSWORD", "deleteSecret SHOP_DB_URL"}));
}

TEST_F(Provision, AnInterruptedWaitStillCleansUpUnderItsOwnContext) {
  api_.statuses = {{.nomadStatus = "pending"}};
  clock_.onSleep = [this] {
    // FakeClock adds the duration to sleeps before it calls onSleep, so size 3 means during the
    // third sleep. That sleep then reports the cancel and the third poll does not happen, which
    // leaves the 2 counted below.
    if (clock_.sleeps.size() == 3) ctx_.cancel();
  };
  EXPECT_EQ(failure({kMaria}), "context canceled");
  // Read after the run, so a clean-up deadline set during it cannot lie more than kCleanupTimeout
  // past this moment.
  auto before = Context::Clock::now();
  Calls texts = api_.callTexts();
  ASSERT_GE(api_.calls.size(), 4u);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "getDeploymentStatus shop-db"), 2);
  for (auto call = api_.calls.end() - 4; call != api_.calls.end(); ++call) {
    SCOPED_TRACE(call->text);
    EXPECT_EQ(call->text.rfind("delete", 0), 0u);
    // ctx_ is cancelled by now, so a context that is not done must be a separate one.
    EXPECT_FALSE(call->contextDone);
    // Without a deadline, an API that stops answering could hold up the clean-up indefinitely.
    ASSERT_TRUE(call->deadline.has_value());
    EXPECT_LE(*call->deadline, before + kCleanupTimeout);
  }
}

TEST_F(Provision, ALaterFailureKeepsTheDatabasesMadeBefore) {
  // The first database becomes healthy with the default status reply; the second then fails after
  // its two secrets are stored.
  api_.failures["createVolume shop-cache-data 1"] = "quota";
  EXPECT_EQ(failure({kMaria, kRedis}), "create volume shop-cache-data: quota");
  Calls calls = api_.callTexts();
  auto firstDelete =
      std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("delete", 0) == 0; });
  // Compares from the first deletion to the end, so a deletion of anything of shop-db would show.
  EXPECT_EQ(Calls(firstDelete, calls.end()),
            (Calls{"deleteSecret SHOP_CACHE_PASSWORD", "deleteSecret SHOP_CACHE_URL"}));
}

TEST_F(Provision, PrintsNoSecretValue) {
  api_.statuses = {{.nomadStatus = "dead"}};
  failure({kMaria});
  api_.statuses = {{.nomadStatus = "running", .healthy = true}};
  run({kRedis});
  // Covers the failing run and the successful one, as printed_ gathers the text of both.
  EXPECT_EQ(printed_.find(kPassword), std::string::npos) << printed_;
}

TEST(WaitHealthy, IgnoresFailedStatusRequests) {
  int calls = 0;
  struct Flaky : RecordingAPI {
    int* count;
    client::DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view p,
                                                 std::string_view app) override {
      // Throws before the base class records anything, so the counter, not the recorded calls,
      // tells how often the status was asked.
      if (++*count < 3) throw Error("502");
      return RecordingAPI::getDeploymentStatus(ctx, p, app);
    }
  } flaky;
  flaky.count = &calls;
  FakeClock clock;
  // Two failed polls and a healthy one take 3 × 5s = 15s, well within the 60s.
  EXPECT_NO_THROW(waitHealthy(Context(), flaky, "p1", "shop-db", 5s, 60s, clock.timing()));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(clock.sleeps, (std::vector<Duration>{5s, 5s, 5s}));
}

}  // namespace
}  // namespace vorn::managed
