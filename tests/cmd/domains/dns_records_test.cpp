/*
 * Checks the closing advice of domains verify about where a CNAME points. The command runs in the
 * test's own process, which lets a test put its own function in place of lookupCNAME. The platform
 * is faked and reports the domain as verified, the settings come from the environment, and the
 * config directory lies in a temporary one. A test assigns the look-up, calls check and compares
 * the text after the verified line.
 */
#include "cmd/domains/dns_records.h"

#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/error.h"
#include "cmd/domains/cname_lookup.h"
#include "cmd/root/root.h"
#include "cmd/shared/build_settings.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::cmd {
namespace {

// verify run by the real command tree in this process, with the look-up
// replaced: what the resolver answers decides the last line.
class VerifyCNAME : public ::testing::Test {
 protected:
  VerifyCNAME() {
    env_.set("VORN_API_URL", fake_.url()).set("VORN_TOKEN", "t");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])");
    // Echoes the domain that was asked about, so one route serves the different domains of the
    // cases.
    fake_.on("POST", "/api/v1/projects/p1/domains/verify").respond([](const testing::RecordedRequest& r) {
      std::string domain = nlohmann::json::parse(r.body)["domain"];
      return testing::Reply{.body = nlohmann::json{{"domain", domain}, {"verified", true}}.dump()};
    });
  }
  // The output of verify after the challenge's lines.
  std::string check(const std::string& domain) {
    std::ostringstream out;
    // A new command tree for each call, so no flag values are left over from the call before.
    auto root = newRootCmd();
    root->setOut(out);
    cli::execute(*root, {"domains", "verify", domain, "--project", "shop"});
    std::string verified = domain + " is verified.\n";
    size_t at = out.str().find(verified);
    EXPECT_NE(at, std::string::npos) << out.str();
    // Without the verified line the whole output is returned, and the caller's comparison then
    // shows what was printed.
    return at == std::string::npos ? out.str() : out.str().substr(at + verified.size());
  }

  // Declared before config_, whose function reads it, and therefore destroyed after it.
  testing::TempDir dir_;
  testing::ScopedOverride<decltype(lookupCNAME)> lookup_{lookupCNAME, lookupCNAME};
  testing::ScopedOverride<decltype(workspace::configDir)> config_{workspace::configDir,
                                                                  [this] { return dir_.file("config"); }};
  testing::ScopedEnv env_;
  testing::FakePlatform fake_;
};

TEST_F(VerifyCNAME, TellsWhereTheCNAMEPoints) {
  const std::string ingress(build::IngressHost);
  std::string shouted = ingress;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The capitals show that case is ignored in the comparison. In the second case the zone name is
  // appended to the ingress host, as happens when the final dot is left off in a zone, and the
  // advice names that dot. A failed look-up does not fail verify: its error becomes part of the
  // line.
  struct Case {
    std::string domain;
    std::string canonical;  // empty: the look-up fails
    std::string line;
  } cases[] = {
      {"www.shop.test", shouted, fmt::format("\nCNAME: www.shop.test points at {}. Good.\n", ingress)},
      {"zone.shop.test", shouted + "shop.test.",
       fmt::format("\nCNAME: zone.shop.test points at {}shop.test.: the dot at the end of {} is missing at your DNS "
                   "provider.\n",
                   shouted, ingress)},
      {"plain.shop.test", "plain.shop.test.",
       fmt::format("\nCNAME: plain.shop.test points at plain.shop.test., not at {}.\n", ingress)},
      {"odd.shop.test", "x\x1b]0;t.example.",
       fmt::format("\nCNAME: odd.shop.test points at x\\x1b]0;t.example., not at {}.\n", ingress)},
      {"gone.shop.test", "", "\nCNAME: gone.shop.test does not resolve yet (lookup gone.shop.test: no such host).\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    // Holds references to asked and c, which live for one pass of the loop, so it has to be
    // assigned anew in each pass.
    lookupCNAME = [&](const Context&, const std::string& host) {
      asked.push_back(host);
      if (c.canonical.empty()) throw Error("lookup " + host + ": no such host");
      return c.canonical;
    };
    EXPECT_EQ(check(c.domain), c.line);
    // One look-up per run, with the domain as it was typed.
    EXPECT_EQ(asked, std::vector<std::string>{c.domain});
  }
}

TEST_F(VerifyCNAME, ABareDomainIsNotLookedUp) {
  // Records a failure without throwing, so the command still finishes and its text is compared as
  // well. The final dot of shop.test. does not turn it into a subdomain.
  lookupCNAME = [](const Context&, const std::string& host) -> std::string {
    ADD_FAILURE() << "looked up " << host;
    return host;
  };
  EXPECT_EQ(check("shop.test."), "\nshop.test. is a bare domain and cannot be a CNAME. Use a subdomain such as "
                                 "www.shop.test..\n");
}

}  // namespace
}  // namespace vorn::cmd
