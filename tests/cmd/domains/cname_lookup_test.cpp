/*
 * Checks how canonicalName follows CNAME records, using a small DNS server inside the test with a
 * fixed zone. The fixture builds the zone and points the resolver settings at the server's port on
 * the loopback address. Tests then look up names that end well, loop, run too long, are missing or
 * get no answer, and compare the returned name or the error text.
 */
#include "cmd/domains/cname_lookup.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "support/dns_server.h"
#include "support/error_of.h"

namespace vorn::cmd {
namespace {

using testing::DnsServer;

// A chain of `hops` CNAME records from <prefix>0 to <prefix><hops>, which
// has an address.
std::string chain(const std::string& prefix, int hops) {
  // With prefix e and 2 hops the zone reads e0 to e1, e1 to e2, then an address for e2: one name
  // more than there are CNAME records.
  std::string zone;
  for (int i = 0; i < hops; ++i) {
    zone += fmt::format("{0}{1}.shop.test. 60 IN CNAME {0}{2}.shop.test.\n", prefix, i, i + 1);
  }
  return zone + fmt::format("{}{}.shop.test. 60 IN A 192.0.2.9\n", prefix, hops);
}

class CanonicalName : public ::testing::Test {
 protected:
  // The e chain has the greatest length allowed and the n chain one record more. loop-b points
  // back in capitals, and the target of zone has no record of its own.
  CanonicalName()
      : dns_("www.shop.test. 60 IN CNAME ingress.vorn.example.\n"
             "ingress.vorn.example. 60 IN A 192.0.2.1\n"
             "plain.shop.test. 60 IN A 192.0.2.2\n"
             "zone.shop.test. 60 IN CNAME ingress.vorn.example.shop.test.\n"
             "loop-a.shop.test. 60 IN CNAME loop-b.shop.test.\n"
             "loop-b.shop.test. 60 IN CNAME LOOP-A.shop.test.\n" +
                 chain("e", kMaxCNAMEHops) + chain("n", kMaxCNAMEHops + 1),
             {"down.shop.test."}) {
    settings_.servers = {{"127.0.0.1", static_cast<uint16_t>(dns_.port())}};
    // Patient, so that a loaded machine does not turn an answer into a time-out.
    settings_.timeout = std::chrono::seconds(10);
  }

  DnsServer dns_;
  ResolverSettings settings_;
};

// Hosts are accepted in either case and with or without the final dot, while the result ends with
// one. A name without a CNAME is its own result. The target of zone is returned although nothing
// exists under it.
TEST_F(CanonicalName, FollowsTheChainToItsEnd) {
  struct Case {
    const char* host;
    const char* canonical;
  } cases[] = {
      {"www.shop.test", "ingress.vorn.example."},
      {"WWW.Shop.Test.", "ingress.vorn.example."},
      {"plain.shop.test", "plain.shop.test."},
      {"zone.shop.test", "ingress.vorn.example.shop.test."},
      {"e0.shop.test", "e8.shop.test."},
  };
  for (const auto& c : cases) {
    std::string canonical;
    EXPECT_EQ(testing::errorOf([&] { canonical = canonicalName(Context(), c.host, settings_); }), "") << c.host;
    EXPECT_EQ(canonical, c.canonical) << c.host;
  }
}

TEST_F(CanonicalName, FailsForMissingNamesLoopsAndLongChains) {
  // n0 would need nine records. The loop is noticed although the record spells loop-a in capitals,
  // and the message repeats that spelling.
  struct Case {
    const char* host;
    const char* error;
  } cases[] = {
      {"missing.shop.test", "lookup missing.shop.test: no such host"},
      {"loop-a.shop.test", "lookup loop-a.shop.test: the CNAME records loop at LOOP-A.shop.test"},
      {"n0.shop.test", "lookup n0.shop.test: more than 8 CNAME records in a row"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::requiredErrorOf([&] { canonicalName(Context(), c.host, settings_); }), c.error) << c.host;
  }
}

// Only the servers are taken from the fixture, so the timeout stays at its default and not at ten
// seconds.
TEST_F(CanonicalName, ASilentNameServerFailsTheLookUpSoon) {
  // The waits that a command uses.
  ResolverSettings settings{.servers = settings_.servers};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(testing::requiredErrorOf([&] { canonicalName(Context(), "down.shop.test", settings); }),
            "lookup down.shop.test: the name server failed or did not answer");
  // One-second waits, two tries: far below what a person would take for a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST_F(CanonicalName, AnEndedContextAsksNothing) {
  // This name resolves in the first test, so the error here can come only from the context,
  // cancelled before the call.
  Context ctx = Context().withCancel();
  ctx.cancel();
  EXPECT_EQ(testing::requiredErrorOf([&] { canonicalName(ctx, "www.shop.test", settings_); }), "context canceled");
}

}  // namespace
}  // namespace vorn::cmd
