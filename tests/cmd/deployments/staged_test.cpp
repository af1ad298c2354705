/*
 * Runs the commands around a staged version: staged shows it, promote and discard decide about it.
 * Showing is a GET whose fields become four labelled lines, and a decision is a POST without a
 * reply body, after which one sentence is printed. The failure test gives the three the same 404
 * and tells them apart by the step named in the error.
 */
#include <gtest/gtest.h>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

class StagedVersionCmd : public DeploymentsCmd {};

// The terminal view reads these four lines by their labels, so each keeps
// its padding also when its value is empty, and no value adds a line.
TEST_F(StagedVersionCmd, ShowsTheFourLabelledLinesAsSent) {
  // A label and its padding take 13 characters, so the values line up. The image in the second
  // reply holds a line break followed by a false Production label. With the break printed as a
  // backslash and an n, it stays inside the Waiting line. Since is not converted to the local
  // zone.
  struct Case {
    std::string reply;
    std::string out;
  } cases[] = {
      {R"({"id": "d2", "image": "reg.example/acme/web:new", "live_image": "reg.example/acme/web:old",
           "next_url": "https://next-web.shop.example", "since": "2026-12-07T07:02:08Z"})",
       "Waiting:     reg.example/acme/web:new\n"
       "Production:  reg.example/acme/web:old\n"
       "URL:         https://next-web.shop.example\n"
       "Since:       2026-12-07T07:02:08Z\n"},
      {R"({"id": "d2", "image": "web:new\nProduction:  web:fake", "live_image": "", "next_url": "",
           "since": ""})",
       "Waiting:     web:new\\nProduction:  web:fake\n"
       "Production:  \n"
       "URL:         \n"
       "Since:       \n"},
  };
  auto& route = fake_.on("GET", kWebPath + "/staged");
  for (const auto& c : cases) {
    route.reply(200, c.reply);
    auto r = run({"staged", "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(StagedVersionCmd, DecisionsSendTheirWordAndSaySo) {
  // The word is both the subcommand and the last part of the POST path. A 204 reply has no body,
  // so the sentence can use nothing but the app name and the decision.
  struct Case {
    std::string word;
    std::string out;
  } cases[] = {
      {"promote", "web: the staged version is now production.\n"},
      {"discard", "web: the staged version is discarded; production is unchanged.\n"},
  };
  for (const auto& c : cases) {
    auto& route = fake_.on("POST", kWebPath + "/" + c.word).reply(204);
    auto r = run({c.word, "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(route.hits(), 1);
  }
}

TEST_F(StagedVersionCmd, FailuresNameTheAppAndPrintNothingElse) {
  struct Case {
    std::string word;
    std::string method;
    std::string route;
    std::string err;
  } cases[] = {
      {"staged", "GET", kWebPath + "/staged", "Error: staged version of web: nothing is staged\n"},
      {"promote", "POST", kWebPath + "/promote", "Error: promote web: nothing is staged\n"},
      {"discard", "POST", kWebPath + "/discard", "Error: discard web: nothing is staged\n"},
  };
  for (const auto& c : cases) {
    fake_.on(c.method, c.route).reply(404, R"({"error": "nothing is staged"})");
    auto r = run({c.word, "web"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace vorn::cmd
