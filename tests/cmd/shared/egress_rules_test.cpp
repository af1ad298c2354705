/*
 * Checks the way of egress destinations between text and EgressRule: parseRule splits a text into
 * target, protocol and port, formatRule writes the canonical text, and editRules adds to or
 * removes from a current list. networkRules gives the rules of a project file's table and names
 * the section in its errors. The edit test goes through text at both ends, so its results count
 * only while the parse and format cases hold.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "cmd/shared/egress_rules.h"
#include "support/error_of.h"

namespace vorn::cmd {
namespace {

using vorn::testing::errorOf;

using client::EgressRule;


// Port 0 and an empty protocol mean that the part was not given. An IPv6 address has colons of its
// own, so a port needs the brackets: bare "2001:db8::1" is all target, while "[2001:db8::1]443"
// has port 443 even without the colon. After a network, "/8" stays in the target and only the
// "/tcp" behind it is the protocol. The protocol is folded to lower case; the target keeps the
// case it was typed in.
TEST(EgressRules, ParseAndCanonicalText) {
  struct Case {
    const char* text;
    std::string target, proto;
    int64_t port;
    std::string canonical;
  } cases[] = {
      {"192.0.2.1:53/UDP", "192.0.2.1", "udp", 53, "192.0.2.1:53/udp"},
      {"  Api.Example.com:443  ", "Api.Example.com", "", 443, "Api.Example.com:443"},
      {"[2001:db8::/32]:443", "2001:db8::/32", "", 443, "[2001:db8::/32]:443"},
      {"[2001:db8::1]443", "2001:db8::1", "", 443, "[2001:db8::1]:443"},
      {"[2001:db8::1]:", "2001:db8::1", "", 0, "2001:db8::1"},
      {"2001:db8::1", "2001:db8::1", "", 0, "2001:db8::1"},
      {"2001:db8::1/tcp", "2001:db8::1", "tcp", 0, "2001:db8::1/tcp"},
      {"10.0.0.0/8", "10.0.0.0/8", "", 0, "10.0.0.0/8"},
      {"10.0.0.0/8/tcp", "10.0.0.0/8", "tcp", 0, "10.0.0.0/8/tcp"},
      {"host:", "host", "", 0, "host"},
      {"host:+80/Tcp", "host", "tcp", 80, "host:80/tcp"},
      {"host:65535", "host", "", 65535, "host:65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EgressRule rule = parseRule(c.text);
    EXPECT_EQ(rule.target, c.target);
    EXPECT_EQ(rule.proto, c.proto);
    EXPECT_EQ(rule.port, c.port);
    EXPECT_EQ(formatRule(rule), c.canonical);
    EXPECT_EQ(parseRule(formatRule(rule)), rule) << "the canonical text reads back as the same rule";
  }
}

// The quoted text is what remains after trimming and after the protocol is taken off, so
// "host:x/udp" is reported as "host:x" and "/tcp" as an empty text. A written port 0 is refused,
// which keeps 0 free to mean no port. The port of twenty digits doesn't fit in 64 bits and must
// give the same range error.
TEST(EgressRules, BadDestinationsAreNamed) {
  struct Case {
    const char* text;
    std::string error;
  } cases[] = {
      {"", R"("": no destination)"},
      {"   ", R"("": no destination)"},
      {"/tcp", R"("": no destination)"},
      {":443", R"(":443": no destination)"},
      {"[]:443", R"("[]:443": no destination)"},
      {"host:0", R"("host:0": port must be 1 to 65535)"},
      {"host:65536", R"("host:65536": port must be 1 to 65535)"},
      {"host:x/udp", R"("host:x": port must be 1 to 65535)"},
      {"host:-1", R"("host:-1": port must be 1 to 65535)"},
      {"[2001:db8::1]:99999999999999999999", R"("[2001:db8::1]:99999999999999999999": port must be 1 to 65535)"},
      {"[2001:db8::1:443", R"("[2001:db8::1:443": missing ])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { parseRule(c.text); }), c.error) << c.text;
  }
  // The first bad entry ends the parse: "[c" is wrong too but is not mentioned.
  EXPECT_EQ(errorOf([] { parseRules({"a.example", "b:0", "[c"}); }), R"("b:0": port must be 1 to 65535)");
}

TEST(EgressRules, NetworkTableRulesNameTheirSection) {
  EXPECT_TRUE(networkRules(std::nullopt).empty());
  auto rules = networkRules(projectfile::NetworkConfig{.mode = "allow", .rules = {"a.example:443", "10.0.0.0/8"}});
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(formatRule(rules[1]), "10.0.0.0/8");
  EXPECT_EQ(errorOf([] { networkRules(projectfile::NetworkConfig{.mode = "allow", .rules = {"x:0"}}); }),
            R"(vorn.toml [network]: "x:0": port must be 1 to 65535)");
}

std::vector<std::string> texts(const std::vector<EgressRule>& rules) {
  std::vector<std::string> out;
  for (const auto& rule : rules) out.push_back(formatRule(rule));
  return out;
}

TEST(EgressRules, EditAddsNewDestinationsAndRemovesTheFirstMatch) {
  // Each case starts from this same list, so editRules has to return a new one and leave this as
  // it is. dup.example is in it twice to show how many entries a removal takes.
  auto current = parseRules({"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example", "Straße.example"});
  struct Case {
    std::vector<std::string> given;
    RuleEdit edit;
    std::vector<std::string> result;
  } cases[] = {
      {{"api.example.COM:443", "new.example", "new.example", "10.0.0.0/8/tcp"},
       RuleEdit::add,
       {"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example", "Straße.example", "new.example",
        "10.0.0.0/8/tcp"}},
      {{"API.EXAMPLE.COM:443"},
       RuleEdit::add,
       {"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example", "Straße.example"}},
      {{"api.example.com:443", "dup.example", "absent.example"},
       RuleEdit::remove,
       {"10.0.0.0/8", "dup.example", "Straße.example"}},
      {{"api.example.com:80", "10.0.0.0/8/udp"},
       RuleEdit::remove,
       {"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example", "Straße.example"}},
      // Host names compare ignoring ASCII letter case only: "strasse" is
      // another name than "Straße".
      {{"strasse.example"},
       RuleEdit::remove,
       {"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example", "Straße.example"}},
      {{"STRAßE.EXAMPLE"}, RuleEdit::remove, {"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example"}},
      {{"strasse.example"},
       RuleEdit::add,
       {"Api.Example.com:443", "10.0.0.0/8", "dup.example", "dup.example", "Straße.example", "strasse.example"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts(editRules(current, parseRules(c.given), c.edit)), c.result)
        << ::testing::PrintToString(c.given);
  }
}

}  // namespace
}  // namespace vorn::cmd
