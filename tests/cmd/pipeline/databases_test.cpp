// The database step of a deploy, in process against the fake platform.

#include "cmd/pipeline/databases.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/error.h"
#include "client/client.h"
#include "support/error_of.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;

// Calls provisionDatabases directly, with a client whose API and sign-in addresses both point at
// fake_. config_ is input and output at once: the step reads its databases and adds the URL
// variables to its env, so the tests look at config_ after run().
class ProvisionDatabases : public ::testing::Test {
 protected:
  ProvisionDatabases() {
    deps_.client = std::make_shared<client::Client>(fake_.url(), auth::SignInServer{fake_.url(), "client"},
                                                    auth::bearerToken("t"));
    config_.app.name = "shop";
    // An entry that has nothing to do with databases, so a test can see that the step keeps what
    // was already there.
    config_.env = {{"PORT", "8080"}};
  }

  void run() { provisionDatabases(Context(), deps_, out_, "p1", config_); }

  std::string failure() {
    return testing::requiredErrorOf([this] { run(); });
  }

  FakePlatform fake_;
  session::Deps deps_;
  projectfile::VornConfig config_;
  std::ostringstream out_;
};

// Both databases are already deployed, so only the two listings are served and nothing is created.
// The engine picks the variable, DATABASE_URL for mysql and REDIS_URL for redis, and the
// deployment name picks the secret: shop-db becomes SHOP_DB_URL. A declared mysql accepts a
// deployment labelled mariadb.
TEST_F(ProvisionDatabases, GivesTheAppEachDatabasesURLReference) {
  config_.databases = {{.name = "db", .engine = "mysql"}, {.name = "cache", .engine = "redis", .version = 8.0}};
  fake_.on("GET", "/api/v1/projects/p1/deployments")
      .reply(200, R"([{"app_name": "shop-db", "status": "running", "labels": {"vorn-managed-db": "mariadb"}},
                      {"app_name": "shop-cache", "status": "running", "labels": {"vorn-managed-db": "redis"}}])");
  fake_.on("GET", "/api/v1/projects/p1/volumes").reply(200, "[]");
  run();
  EXPECT_EQ(config_.env,
            (std::map<std::string, std::string>{
                {"DATABASE_URL", "secret:SHOP_DB_URL"}, {"PORT", "8080"}, {"REDIS_URL", "secret:SHOP_CACHE_URL"}}));
  EXPECT_EQ(out_.str(), "Database shop-db exists.\nDatabase shop-cache exists.\n");
}

// The first two cases clash with [env], once over the engine's default variable and once over the
// name set by the database's own env. Each case replaces databases and env as a whole, so nothing
// carries over to the next.
TEST_F(ProvisionDatabases, RefusesBadDeclarationsBeforeAnyRequest) {
  struct Case {
    std::vector<projectfile::DatabaseConfig> databases;
    std::map<std::string, std::string> env;
    std::string error;
  } cases[] = {
      {{{.name = "db", .engine = "postgres"}},
       {{"DATABASE_URL", "postgres://elsewhere"}},
       "vorn.toml: [env] already sets DATABASE_URL, which database \"db\" would receive its URL as; rename one of "
       "them (database env = \"...\")"},
      {{{.name = "db", .engine = "redis", .env = "CACHE"}},
       {{"CACHE", "x"}},
       "vorn.toml: [env] already sets CACHE, which database \"db\" would receive its URL as; rename one of them "
       "(database env = \"...\")"},
      {{{.name = "db", .engine = "sqlite"}},
       {},
       "vorn.toml: [[databases]] \"db\": engine \"sqlite\" is not supported (use postgres, mariadb (MySQL "
       "compatible) or redis)"},
      {{{.name = "db", .engine = "postgres", .version = std::int64_t{17}, .sizeGB = 2000}},
       {},
       "vorn.toml: [[databases]] \"db\": size_gb must be between 1 and 1000"},
  };
  for (const auto& c : cases) {
    config_.databases = c.databases;
    config_.env = c.env;
    EXPECT_EQ(failure(), c.error);
  }
  // Checked once after the loop, because the shared fake has recorded the requests of all cases by
  // then.
  EXPECT_TRUE(fake_.requests().empty());
}

// The one entry left in env is the PORT from the constructor. Not even the deployments are listed
// when no database is declared.
TEST_F(ProvisionDatabases, WithoutDatabasesDoesNothing) {
  run();
  EXPECT_EQ(config_.env.size(), 1u);
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
