/*
 * Checks the functions that turn a normal deploy into a preview: they join the app and preview
 * names, work out when the preview expires, and rewrite the project config. They are called
 * directly, without a fake platform, and the expiry gets the current time as an argument.
 * applyPreview changes the config in place and returns a note for the user about each declared
 * thing it drops or treats differently.
 */
#include "cmd/pipeline/preview_rewrite.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/error_of.h"

namespace vorn::cmd {
namespace {

using vorn::testing::errorOf;

using namespace std::chrono_literals;
using std::chrono::system_clock;


// Two limits apply: 32 characters for the preview part and 63 for the joined name. 30 + 1 + 32 =
// 63 just fits. 40 + 1 + 30 = 71 does not, although the preview part alone is valid, so that error
// quotes the full app name as well.
TEST(PreviewAppName, JoinsValidNamesAndRefusesTheRest) {
  EXPECT_EQ(previewAppName("shop", "pr-12"), "shop-pr-12");
  EXPECT_EQ(previewAppName("shop", std::string(32, 'a')), "shop-" + std::string(32, 'a'));
  EXPECT_EQ(previewAppName(std::string(30, 'b'), std::string(32, 'a')).size(), 63u);

  for (const std::string& bad : {std::string("PR-12"), std::string(33, 'a'), std::string("pr-"), std::string("-pr"),
                                 std::string(""), std::string("pr_12")}) {
    EXPECT_EQ(errorOf([&] { previewAppName("shop", bad); }),
              "--preview \"" + bad +
                  "\" is invalid: lowercase letters, digits and hyphens, up to 32 characters (for example pr-12)");
  }
  EXPECT_EQ(errorOf([] { previewAppName(std::string(40, 'b'), std::string(30, 'a')); }),
            "--preview \"" + std::string(30, 'a') + "\" makes the app name too long: app name \"" +
                std::string(40, 'b') + "-" + std::string(30, 'a') +
                "\" is invalid: must be 1–63 characters, lowercase letters/digits/hyphens only, and cannot start or "
                "end with a hyphen");
}

// Both bounds are inclusive: 10m and 90d pass, 9m59s and 2160h1s do not. A day counts as 24 hours,
// so 90d and 2160h are the same.
TEST(PreviewExpiry, AddsDurationsAndDaysWithinTheBounds) {
  const system_clock::time_point now = system_clock::from_time_t(1'800'000'000);
  struct Case {
    std::string ttl;
    system_clock::duration added;
  } good[] = {{"10m", 10min},   {"90d", 90 * 24h}, {"2160h", 2160h}, {"7d", 7 * 24h},
              {"+7d", 7 * 24h}, {"1h30m", 90min},  {"72h", 72h}};
  for (const auto& c : good) EXPECT_EQ(previewExpiry(c.ttl, now), now + c.added) << c.ttl;

  const std::string bounds = "--ttl must be between 10m and 90d";
  // These are readable but out of bounds. The day count with twenty digits does not fit into 64
  // bits and must still get the bounds message.
  for (const std::string ttl : {"9m59s", "91d", "2160h1s", "99999999999999999999d", "1000000h"}) {
    EXPECT_EQ(errorOf([&] { previewExpiry(ttl, now); }), bounds) << ttl;
  }
  // Zero and negative values are refused as no duration at all, not as too short. So is an hour
  // count too large for a signed 64-bit integer, unlike the huge day count above.
  for (const std::string ttl : {"0", "-1h", "1.5d", "7D", "d", "0d", "-3d", "", "soon", "9999999999999999999h"}) {
    EXPECT_EQ(errorOf([&] { previewExpiry(ttl, now); }),
              "--ttl \"" + ttl + "\" is not a duration: use for example 90m, 72h or 7d")
        << ttl;
  }
}

// Declares one of each thing that applyPreview has a note for. The team label is there to survive
// the rewrite.
projectfile::VornConfig fullConfig() {
  projectfile::VornConfig config;
  config.app = {.name = "shop", .customDomains = {"shop.example.com"}};
  config.labels = {{"team", "web"}, {"vorn-custom-domains", "shop.example.com"}};
  config.volumes = {{.name = "data", .mount = "/data"}};
  config.jobs = {{.name = "cleanup", .schedule = "0 3 * * *", .command = "./cleanup"}};
  config.databases = {{.name = "db", .engine = "postgres"}};
  return config;
}

// The notes are compared in order: domains, volumes, jobs, databases.
TEST(ApplyPreview, RewritesTheProjectFileIntoItsPreviewForm) {
  auto config = fullConfig();
  auto notes = applyPreview(config, "pr-12");
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "custom domains are not used by a preview, it gets its own address",
                       "volumes are not attached to a preview: a volume belongs to one deployment, and the real app "
                       "keeps it",
                       "scheduled jobs are not run by a preview: they would act on a schedule for as long as the pull "
                       "request is open",
                       "the preview gets its own, empty database(s); delete them with: vornctl preview delete pr-12",
                   }));
  EXPECT_EQ(config.app.name, "shop-pr-12");
  EXPECT_EQ(config.labels, (std::map<std::string, std::string>{{"team", "web"}, {"vorn-preview", "true"}}));
  EXPECT_TRUE(config.app.customDomains.empty());
  EXPECT_TRUE(config.volumes.empty());
  EXPECT_TRUE(config.jobs.empty());
  // The database stays declared. Deployed databases are named after the app, so under shop-pr-12
  // it becomes a separate one.
  EXPECT_EQ(config.databases.size(), 1u);
  EXPECT_TRUE(config.deploy.scaleToZero);
}

// A worker keeps scaleToZero off, where the config in the test above has it switched on.
TEST(ApplyPreview, KeepsWhatItHasNoNoteForAndAWorkersScaling) {
  projectfile::VornConfig worker;
  worker.app.name = "shop";
  worker.deploy.worker = true;
  worker.labels = {{"vorn-custom-domains", "set by hand"}};
  EXPECT_TRUE(applyPreview(worker, "pr-1").empty());
  EXPECT_FALSE(worker.deploy.scaleToZero);
  // Without declared custom domains the hand-written label stays.
  EXPECT_EQ(worker.labels.at("vorn-custom-domains"), "set by hand");

  // The name is checked before the rewrite starts, so a refused config keeps its app name.
  auto refused = fullConfig();
  EXPECT_NE(errorOf([&] { applyPreview(refused, "PR"); }), "");
  EXPECT_EQ(refused.app.name, "shop");
}

}  // namespace
}  // namespace vorn::cmd
