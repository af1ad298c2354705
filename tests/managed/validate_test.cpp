#include "managed/validate.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "managed/names.h"

namespace vorn::managed {
namespace {

TEST(NamesFor, DerivesEveryPartFromAppAndDatabase) {
  EXPECT_EQ(namesFor("shop", "db"), (Names{"shop-db", "shop-db-data", "SHOP_DB_PASSWORD", "SHOP_DB_URL"}));
  EXPECT_EQ(namesFor("my-shop-2", "cache-1"), (Names{"my-shop-2-cache-1", "my-shop-2-cache-1-data",
                                                     "MY_SHOP_2_CACHE_1_PASSWORD", "MY_SHOP_2_CACHE_1_URL"}));
}

TEST(Validate, FillsDefaultsAndAcceptsTheLimits) {
  auto specs =
      validate("shop", {{.name = "db", .engine = "mysql"},
                        {.name = "pg", .engine = "postgres", .version = "17.2.1", .sizeGB = 1000, .env = "PG_URL"},
                        {.name = "cache", .engine = "redis", .version = "7", .sizeGB = 1}});
  EXPECT_EQ(specs, (std::vector<Spec>{
                       {.name = "db", .engine = "mariadb", .version = "11.4", .sizeGB = 5, .env = "DATABASE_URL"},
                       {.name = "pg", .engine = "postgres", .version = "17.2.1", .sizeGB = 1000, .env = "PG_URL"},
                       {.name = "cache", .engine = "redis", .version = "7", .sizeGB = 1, .env = "REDIS_URL"},
                   }));
  // 63 characters pass.
  EXPECT_NO_THROW(validate(std::string(60, 'a'), {{.name = "db", .engine = "redis"}}));
}

TEST(Validate, RefusesTheFirstBadSpec) {
  const Spec pg{.name = "db", .engine = "postgres"};
  auto with = [](Spec spec, auto change) {
    change(spec);
    return spec;
  };
  struct Case {
    std::string app;
    std::vector<Spec> specs;
    std::string error;
  } cases[] = {
      {"shop",
       {pg, with(pg, [](Spec& s) { s.name = "DB"; })},
       "[[databases]] #2: name \"DB\" must be lowercase letters, digits and hyphens"},
      {"shop",
       {with(pg, [](Spec& s) { s.name = "db-"; })},
       "[[databases]] #1: name \"db-\" must be lowercase letters, digits and hyphens"},
      {"shop",
       {with(pg, [](Spec& s) { s.name = ""; })},
       "[[databases]] #1: name \"\" must be lowercase letters, digits and hyphens"},
      {"shop", {pg, with(pg, [](Spec& s) { s.env = "OTHER"; })}, "[[databases]]: name \"db\" is used twice"},
      {"shop",
       {with(pg, [](Spec& s) { s.engine = "Postgres"; })},
       "[[databases]] \"db\": engine \"Postgres\" is not supported (use postgres, mariadb (MySQL compatible) or "
       "redis)"},
      {"shop",
       {with(pg, [](Spec& s) { s.engine = "MySQL"; })},
       "[[databases]] \"db\": engine \"MySQL\" is not supported (use postgres, mariadb (MySQL compatible) or redis)"},
      {"shop",
       {with(pg, [](Spec& s) { s.version = "17.2.1.0"; })},
       "[[databases]] \"db\": version \"17.2.1.0\" must be a number such as 17"},
      {"shop",
       {with(pg, [](Spec& s) { s.version = "latest"; })},
       "[[databases]] \"db\": version \"latest\" must be a number such as 17"},
      {"shop",
       {with(pg, [](Spec& s) { s.version = "17."; })},
       "[[databases]] \"db\": version \"17.\" must be a number such as 17"},
      {"shop",
       {with(pg, [](Spec& s) { s.sizeGB = 1001; })},
       "[[databases]] \"db\": size_gb must be between 1 and 1000"},
      {"shop", {with(pg, [](Spec& s) { s.sizeGB = -1; })}, "[[databases]] \"db\": size_gb must be between 1 and 1000"},
      {std::string(61, 'a'),
       {pg},
       "[[databases]] \"db\": \"" + std::string(61, 'a') + "-db\" is longer than 63 characters; use a shorter name"},
      {"shop",
       {with(pg, [](Spec& s) { s.env = "1URL"; })},
       "[[databases]] \"db\": env \"1URL\" is not a valid variable name"},
      {"shop",
       {with(pg, [](Spec& s) { s.env = "MY-URL"; })},
       "[[databases]] \"db\": env \"MY-URL\" is not a valid variable name"},
      {"shop",
       {pg, {.name = "other", .engine = "mysql"}},
       "[[databases]] \"db\" and \"other\" both set DATABASE_URL; give one of them another env name"},
  };
  for (const auto& c : cases) {
    try {
      validate(c.app, c.specs);
      ADD_FAILURE() << "no error, wanted: " << c.error;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.error);
    }
  }
}

}  // namespace
}  // namespace vorn::managed
