/*
 * Feeds project files as text to the parser and checks the decoded values, the defaults, the
 * warnings for unknown keys and the exact wording of refusals. Most inputs are built from a small
 * valid file plus a fragment, and a helper turns a thrown error into its message so that tables of
 * cases can compare plain strings. The cases also fix the order of the stages: size is checked
 * first, then nesting depth and number of parts, then syntax and types, and last the rules about
 * the values. A case that breaks several rules therefore has one expected message.
 */
#include "projectfile/parse.h"

#include <array>
#include <functional>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"

namespace vorn::projectfile {
namespace {

constexpr const char* minimalFile = "[app]\nname = \"shop\"\n[deploy]\nhealth_path = \"/health\"\n";

VornConfig parseText(const std::string& text) {
  std::istringstream in(text);
  return parse(in);
}

// Gives the message of the refusal, or a fixed text if there was none, so a wrongly accepted file
// shows up as a plain mismatch. Only Error is caught; another exception fails the test by itself.
std::string parseError(const std::string& text) {
  try {
    parseText(text);
  } catch (const Error& e) {
    return e.message();
  }
  return "(parsed without error)";
}

// The schedule and command are valid, so a case can break one other field at a time. The caller's
// fields start on the fourth line of the block, and the name is among them: job("") is a job
// without one.
std::string job(const std::string& fields) {
  return "[[jobs]]\nschedule = \"0 3 * * *\"\ncommand = \"./cleanup\"\n" + fields + "\n";
}

// The same rule is repeated count times, and the separator goes before each one but the first. The
// parser takes such repeats, so 100 of them test the number alone.
std::string rules(int count, const std::string& rule = "\"example.com:443\"") {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i > 0 ? ", " : "") + rule;
  return "[network]\nmode = \"allow\"\nrules = [" + list + "]\n";
}

TEST(ParseTest, DecodesEveryKey) {
  VornConfig config = parseText(R"(
[app]
name = "shop"
custom_domains = ["shop.example.com", "www.example.com"]
verify_domains = true

[deploy]
cpu = 2
memory_mb = 1024
port = 3000
health_path = "/healthz"
scale_to_zero = true
private = true
health_check_type = "tcp"
health_check_port = 9000
min_replicas = 2
max_replicas = 4

[env]
MODE = "production"

[labels]
team = "web"

[[volumes]]
name = "data"
mount = "/data"

[[databases]]
name = "db"
engine = "postgres"
version = "16"
size_gb = 5
env = "DB_URL"

[[jobs]]
name = "cleanup"
schedule = "0 3 * * *"
command = "./cleanup --all"
timezone = "Europe/Berlin"
timeout = "30m"
cpu = 1
memory_mb = 256

[network]
mode = "deny"
rules = ["203.0.113.0/24"]
)");
  EXPECT_EQ(config.app.name, "shop");
  EXPECT_EQ(config.app.customDomains, (std::vector<std::string>{"shop.example.com", "www.example.com"}));
  EXPECT_TRUE(config.app.verifyDomains);

  const DeployConfig& d = config.deploy;
  EXPECT_EQ(d.cpu, 2);
  EXPECT_EQ(d.memoryMB, 1024);
  EXPECT_EQ(d.port, 3000);
  EXPECT_EQ(d.healthPath, "/healthz");
  EXPECT_TRUE(d.scaleToZero);
  EXPECT_TRUE(d.isPrivate);
  // worker is the one deploy setting left out of the text, because a worker may not have custom
  // domains, scale_to_zero or a health check type, and the text uses all three.
  EXPECT_FALSE(d.worker);
  EXPECT_EQ(d.healthCheckType, "tcp");
  EXPECT_EQ(d.healthCheckPort, 9000);
  EXPECT_EQ(d.minReplicas, 2);
  EXPECT_EQ(d.maxReplicas, 4);

  EXPECT_EQ(config.env, (std::map<std::string, std::string>{{"MODE", "production"}}));
  EXPECT_EQ(config.labels, (std::map<std::string, std::string>{{"team", "web"}}));

  // ASSERT ends the test here if the list has another size, so that the index below cannot read
  // past its end. The same goes for the databases, the jobs and the network further down.
  ASSERT_EQ(config.volumes.size(), 1u);
  EXPECT_EQ(config.volumes[0].name, "data");
  EXPECT_EQ(config.volumes[0].mount, "/data");

  ASSERT_EQ(config.databases.size(), 1u);
  const DatabaseConfig& db = config.databases[0];
  EXPECT_EQ(db.name, "db");
  EXPECT_EQ(db.engine, "postgres");
  EXPECT_EQ(db.versionString(), "16");
  EXPECT_EQ(db.sizeGB, 5);
  EXPECT_EQ(db.env, "DB_URL");

  ASSERT_EQ(config.jobs.size(), 1u);
  const JobConfig& j = config.jobs[0];
  EXPECT_EQ(j.name, "cleanup");
  EXPECT_EQ(j.schedule, "0 3 * * *");
  EXPECT_EQ(j.command, "./cleanup --all");
  EXPECT_EQ(j.timezone, "Europe/Berlin");
  EXPECT_EQ(j.timeout, "30m");
  EXPECT_EQ(j.cpu, 1);
  EXPECT_EQ(j.memoryMB, 256);
  // The job's deployment name is the app's name, a hyphen and the job's name. This joined name is
  // what the limit of 63 characters in later cases applies to.
  EXPECT_EQ(j.appName(config.app.name), "shop-cleanup");

  ASSERT_TRUE(config.network.has_value());
  EXPECT_EQ(config.network->mode, "deny");
  EXPECT_EQ(config.network->rules, std::vector<std::string>{"203.0.113.0/24"});
  // No warnings means that the parser knew each key in the text.
  EXPECT_TRUE(config.warnings.empty());
}

TEST(ParseTest, MinimalFileGetsDefaults) {
  VornConfig config = parseText(minimalFile);
  EXPECT_EQ(config.deploy.cpu, 1);
  EXPECT_EQ(config.deploy.memoryMB, 512);
  EXPECT_EQ(config.deploy.port, 8080);
  EXPECT_EQ(config.deploy.minReplicas, 1);
  EXPECT_EQ(config.deploy.maxReplicas, 1);
  // An unset check type stays empty and is not filled in with "http".
  EXPECT_EQ(config.deploy.healthCheckType, "");
  EXPECT_TRUE(config.env.empty());
  EXPECT_TRUE(config.labels.empty());
  EXPECT_FALSE(config.network.has_value());
  EXPECT_TRUE(config.warnings.empty());
}

TEST(ParseTest, EmptyNetworkTableIsPresent) {
  // A [network] table with nothing in it is not the same as no table: it is held to the rule that
  // mode is required, while the minimal file passes without one. With a mode given, the rules may
  // be missing.
  EXPECT_EQ(parseError(std::string(minimalFile) + "[network]\n"),
            "vorn.toml: [network] mode is required: allow, deny or off");
  VornConfig config = parseText(std::string(minimalFile) + "[network]\nmode = \"off\"\n");
  ASSERT_TRUE(config.network.has_value());
  EXPECT_TRUE(config.network->rules.empty());
}

TEST(ParseTest, SizeDefaults) {
  struct Case {
    std::string deploy;
    std::int64_t cpu, memoryMB, port, minReplicas, maxReplicas;
  };
  // Zero and negative sizes count as not set and get the default. The minimum of replicas is
  // settled first and the maximum is then raised to it if lower: 3 and 2 become 3 and 3, and a
  // minimum of 4 alone gives 4 and 4, while -1 and 5 become 1 and 5.
  const std::vector<Case> cases = {
      {"cpu = 0\nmemory_mb = 0\nport = 0", 1, 512, 8080, 1, 1},
      {"cpu = -2\nmemory_mb = -1\nport = -80", 1, 512, 8080, 1, 1},
      {"min_replicas = 3\nmax_replicas = 2", 1, 512, 8080, 3, 3},
      {"min_replicas = 0\nmax_replicas = 0", 1, 512, 8080, 1, 1},
      {"min_replicas = -1\nmax_replicas = 5", 1, 512, 8080, 1, 5},
      {"min_replicas = 4", 1, 512, 8080, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deploy);
    VornConfig config = parseText(std::string(minimalFile) + c.deploy + "\n");
    EXPECT_EQ(config.deploy.cpu, c.cpu);
    EXPECT_EQ(config.deploy.memoryMB, c.memoryMB);
    EXPECT_EQ(config.deploy.port, c.port);
    EXPECT_EQ(config.deploy.minReplicas, c.minReplicas);
    EXPECT_EQ(config.deploy.maxReplicas, c.maxReplicas);
  }
}

TEST(ParseTest, WorkerHasNoAddressNorHealthCheck) {
  // A worker may leave health_path out, which an app may not. If it gives one, the value is
  // replaced by "/" all the same. The check type becomes "none", a value that the file itself is
  // not allowed to state.
  for (const std::string& path : {std::string(""), std::string("health_path = \"/health\"\n")}) {
    SCOPED_TRACE(path);
    VornConfig config = parseText("[app]\nname = \"queue\"\n[deploy]\nworker = true\n" + path);
    EXPECT_EQ(config.deploy.healthPath, "/");
    EXPECT_EQ(config.deploy.healthCheckType, "none");
    EXPECT_TRUE(config.deploy.isPrivate);
  }
}

TEST(ParseTest, AcceptsEdgeValues) {
  // With a hyphen and the job name "ab" this makes 60 + 1 + 2 = 63 characters, the longest
  // deployment name allowed.
  const std::string app60 = std::string(60, 'a');
  using Value = std::function<std::string(const VornConfig&)>;
  const Value appName = [](const VornConfig& c) { return c.app.name; };
  const Value jobTimeout = [](const VornConfig& c) { return c.jobs.at(0).timeout; };
  // Shows the mode, the number of rules and the first rule, as in "off 1 x". It needs a network
  // table with at least one rule, since at(0) throws on an empty list.
  const Value network = [](const VornConfig& c) {
    return c.network->mode + " " + std::to_string(c.network->rules.size()) + " " + c.network->rules.at(0);
  };
  struct Case {
    std::string name, text;
    Value value;  // what the edge is about, as parsed
    std::string want;
  };
  // Values are kept as written: a timeout of 60s does not turn into 1m, and a schedule keeps its
  // tabs and double blanks, which still separate five fields. Both ends of the timeout range, 1m
  // and 24h, are allowed. Two volumes may share a name as long as their mount paths differ.
  const std::vector<Case> cases = {
      {"one-character app name", "[app]\nname = \"a\"\n[deploy]\nhealth_path = \"/\"\n", appName, "a"},
      {"app name with hyphen", "[app]\nname = \"a-1\"\n[deploy]\nhealth_path = \"/\"\n", appName, "a-1"},
      {"100-character app name", "[app]\nname = \"" + std::string(100, 'x') + "\"\n[deploy]\nhealth_path = \"/\"\n",
       appName, std::string(100, 'x')},
      {"health check tcp", std::string(minimalFile) + "health_check_type = \"tcp\"\nhealth_check_port = 70000\n",
       [](const VornConfig& c) { return c.deploy.healthCheckType + " " + std::to_string(c.deploy.healthCheckPort); },
       "tcp 70000"},
      {"health check http", std::string(minimalFile) + "health_check_type = \"http\"\n",
       [](const VornConfig& c) { return c.deploy.healthCheckType + " " + c.deploy.healthPath; }, "http /health"},
      {"timeout 1m", minimalFile + job("name = \"a\"\ntimeout = \"1m\""), jobTimeout, "1m"},
      {"timeout 60s", minimalFile + job("name = \"a\"\ntimeout = \"60s\""), jobTimeout, "60s"},
      {"timeout 24h", minimalFile + job("name = \"a\"\ntimeout = \"24h\""), jobTimeout, "24h"},
      {"timeout 1h30m", minimalFile + job("name = \"a\"\ntimeout = \"1h30m\""), jobTimeout, "1h30m"},
      {"32-character job name", minimalFile + job("name = \"" + std::string(32, 'j') + "\""),
       [](const VornConfig& c) { return c.jobs.at(0).name; }, std::string(32, 'j')},
      {"deployment name of 63",
       "[app]\nname = \"" + app60 + "\"\n[deploy]\nhealth_path = \"/\"\n" + job("name = \"ab\""),
       [](const VornConfig& c) { return c.jobs.at(0).appName(c.app.name); }, app60 + "-ab"},
      {"schedule with tabs",
       minimalFile + std::string("[[jobs]]\nname = \"a\"\nschedule = \"0\t3 * *  *\"\ncommand = \"x\"\n"),
       [](const VornConfig& c) { return c.jobs.at(0).schedule; }, "0\t3 * *  *"},
      {"two jobs", minimalFile + job("name = \"a\"") + job("name = \"b\""),
       [](const VornConfig& c) { return c.jobs.at(0).name + " " + c.jobs.at(1).name; }, "a b"},
      {"100 rules", minimalFile + rules(100), network, "allow 100 example.com:443"},
      {"rules checked but mode off", std::string(minimalFile) + "[network]\nmode = \"off\"\nrules = [\"x\"]\n",
       network, "off 1 x"},
      {"volumes sharing a name",
       std::string(minimalFile) +
           "[[volumes]]\nname = \"v\"\nmount = \"/a\"\n[[volumes]]\nname = \"v\"\nmount = \"/b\"\n",
       [](const VornConfig& c) {
         std::string all;
         for (const VolumeConfig& v : c.volumes) all += v.name + ":" + v.mount + " ";
         return all;
       },
       "v:/a v:/b "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal is reported with its message and the loop goes on, so one bad case does not hide
    // those after it.
    try {
      EXPECT_EQ(c.value(parseText(c.text)), c.want);
    } catch (const Error& e) {
      ADD_FAILURE() << "refused: " << e.message();
    }
  }
}

TEST(ParseTest, ReportsTheFirstBrokenRule) {
  // Here the job is called "backup", so the deployment name has 60 + 1 + 6 = 67 characters and is
  // over the limit of 63.
  const std::string app60 = std::string(60, 'a');
  const std::string nameRule =
      "vorn.toml: [app] name must be lowercase alphanumeric with hyphens (no leading/trailing hyphens)";
  const std::string timeoutRule = " must be a duration between 1m and 24h, such as 30m";
  const std::string noWorkerCheck =
      "vorn.toml: [deploy] a worker has no health check: remove health_check_type and health_check_port";
  // Like the minimal file this ends inside [deploy], so the cases can append deploy keys directly.
  const std::string worker = "[app]\nname = \"queue\"\n[deploy]\nworker = true\n";
  struct Case {
    std::string name, text, error;
  };
  const std::vector<Case> cases = {
      // [app] and [deploy]
      {"no app name", "[deploy]\nhealth_path = \"/\"\n", "vorn.toml: [app] name is required"},
      {"app name before health path", "[app]\nname = \"A\"\n", nameRule},
      {"no health path", "[app]\nname = \"shop\"\n", "vorn.toml: [deploy] health_path is required"},
      {"leading hyphen", "[app]\nname = \"-a\"\n", nameRule},
      {"trailing hyphen", "[app]\nname = \"a-\"\n", nameRule},
      {"upper case", "[app]\nname = \"A\"\n", nameRule},
      {"underscore", "[app]\nname = \"a_b\"\n", nameRule},
      {"worker scaling to zero", worker + "scale_to_zero = true\n",
       "vorn.toml: [deploy] a worker cannot scale_to_zero: nothing would ever start it again"},
      {"worker with domains", "[app]\nname = \"q\"\ncustom_domains = [\"q.example.com\"]\n[deploy]\nworker = true\n",
       "vorn.toml: [app] a worker has no address, so custom_domains does not apply"},
      {"worker with check none", worker + "health_check_type = \"none\"\n", noWorkerCheck},
      {"worker with check port", worker + "health_check_port = 8081\n", noWorkerCheck},
      {"check none on an app", std::string(minimalFile) + "health_check_type = \"none\"\n",
       "vorn.toml: [deploy] health_check_type \"none\" is for workers: set worker = true instead"},
      {"check type upper case", std::string(minimalFile) + "health_check_type = \"HTTP\"\n",
       "vorn.toml: [deploy] health_check_type must be \"http\" or \"tcp\" (got \"HTTP\")"},
      {"negative check port", std::string(minimalFile) + "health_check_port = -1\n",
       "vorn.toml: [deploy] health_check_port must be >= 0 (got -1)"},
      // [[jobs]]
      {"job without name", minimalFile + job(""), "vorn.toml: [[jobs]][0] name is required"},
      {"job index counts from 0", minimalFile + job("name = \"a\"") + job(""),
       "vorn.toml: [[jobs]][1] name is required"},
      {"job name upper case", minimalFile + job("name = \"Backup\""),
       "vorn.toml: [[jobs]][0] name \"Backup\" must be lowercase letters, digits and hyphens, up to 32 characters"},
      {"job name of 33", minimalFile + job("name = \"" + std::string(33, 'j') + "\""),
       "vorn.toml: [[jobs]][0] name \"" + std::string(33, 'j') +
           "\" must be lowercase letters, digits and hyphens, up to 32 characters"},
      {"job name twice", minimalFile + job("name = \"a\"") + job("name = \"a\""),
       "vorn.toml: [[jobs]][1] name \"a\" is used twice"},
      {"deployment name of 67",
       "[app]\nname = \"" + app60 + "\"\n[deploy]\nhealth_path = \"/\"\n" + job("name = \"backup\""),
       "vorn.toml: [[jobs]][0] name \"backup\" makes the deployment name \"" + app60 +
           "-backup\" longer than 63 characters"},
      {"four schedule fields",
       minimalFile + std::string("[[jobs]]\nname = \"a\"\nschedule = \"0 3 * *\"\ncommand = \"x\"\n"),
       "vorn.toml: [[jobs]][0] schedule \"0 3 * *\" must have five fields (minute hour day month weekday), for example "
       "\"0 3 * * *\""},
      {"blank command",
       minimalFile + std::string("[[jobs]]\nname = \"a\"\nschedule = \"0 3 * * *\"\ncommand = \" \t\"\n"),
       "vorn.toml: [[jobs]][0] command is required"},
      {"timeout 59s", minimalFile + job("name = \"a\"\ntimeout = \"59s\""),
       "vorn.toml: [[jobs]][0] timeout \"59s\"" + timeoutRule},
      {"timeout 24h1s", minimalFile + job("name = \"a\"\ntimeout = \"24h1s\""),
       "vorn.toml: [[jobs]][0] timeout \"24h1s\"" + timeoutRule},
      {"timeout 0", minimalFile + job("name = \"a\"\ntimeout = \"0\""),
       "vorn.toml: [[jobs]][0] timeout \"0\"" + timeoutRule},
      {"timeout 1d", minimalFile + job("name = \"a\"\ntimeout = \"1d\""),
       "vorn.toml: [[jobs]][0] timeout \"1d\"" + timeoutRule},
      {"negative job memory", minimalFile + job("name = \"a\"\nmemory_mb = -1"),
       "vorn.toml: [[jobs]][0] cpu and memory_mb cannot be negative"},
      // [network]
      {"mode capitalised", std::string(minimalFile) + "[network]\nmode = \"Allow\"\n",
       "vorn.toml: [network] mode must be allow, deny or off (got \"Allow\")"},
      {"101 rules", minimalFile + rules(101), "vorn.toml: [network] has 101 rules, at most 100 are allowed"},
      {"blank rule", std::string(minimalFile) + "[network]\nmode = \"deny\"\nrules = [\"a\", \"  \"]\n",
       "vorn.toml: [network] rules[1] is empty"},
      // [[volumes]]
      {"volume without name", std::string(minimalFile) + "[[volumes]]\nmount = \"/data\"\n",
       "vorn.toml: [[volumes]][0] name is required"},
      {"volume without mount", std::string(minimalFile) + "[[volumes]]\nname = \"v\"\n",
       "vorn.toml: [[volumes]][0] mount is required"},
      {"relative mount", std::string(minimalFile) + "[[volumes]]\nname = \"v\"\nmount = \"data\"\n",
       "vorn.toml: [[volumes]][0] mount must be an absolute path (start with /)"},
      {"mount twice",
       std::string(minimalFile) +
           "[[volumes]]\nname = \"a\"\nmount = \"/d\"\n[[volumes]]\nname = \"b\"\nmount = \"/d\"\n",
       "vorn.toml: [[volumes]] duplicate mount path \"/d\""},
      // Checks run in order: jobs before network before volumes.
      {"jobs first", std::string(minimalFile) + "[[volumes]]\nname = \"v\"\n[network]\n" + job(""),
       "vorn.toml: [[jobs]][0] name is required"},
      {"network before volumes", std::string(minimalFile) + "[[volumes]]\nname = \"v\"\n[network]\n",
       "vorn.toml: [network] mode is required: allow, deny or off"},
      // Decoding
      {"not TOML", "[app\nname = \"shop\"\n",
       "parse vorn.toml: line 1, column 5: Error while parsing table header: expected ']', saw '\\n'"},
      {"string for an integer", "[app]\nname = \"shop\"\n[deploy]\ncpu = \"2\"\n",
       "parse vorn.toml: line 4, column 7: deploy.cpu: expected an integer, found a string"},
      {"float for an integer", "[app]\nname = \"shop\"\n[deploy]\nport = 80.0\n",
       "parse vorn.toml: line 4, column 8: deploy.port: expected an integer, found a float"},
      {"number in [env]", "[env]\nPORT = 8080\n",
       "parse vorn.toml: line 2, column 8: env.PORT: expected a string, found an integer"},
      {"table for [app]", "app = \"shop\"\n",
       "parse vorn.toml: line 1, column 7: app: expected a table, found a string"},
      {"domain list element", "[app]\ncustom_domains = [\"a.example.com\", 3]\n",
       "parse vorn.toml: line 2, column 36: app.custom_domains: expected a string, found an integer"},
      {"job field", job("name = \"a\"\ncpu = true"),
       "parse vorn.toml: line 5, column 7: jobs.cpu: expected an integer, found a boolean"},
      {"type error despite valid rest", std::string(minimalFile) + "scale_to_zero = \"yes\"\n",
       "parse vorn.toml: line 5, column 17: deploy.scale_to_zero: expected a boolean, found a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole message is compared, so a change in wording or in the order of the checks fails
    // here.
    EXPECT_EQ(parseError(c.text), c.error);
  }
}

// Joins count copies of part with the separator between them: "a", 3 and "." give "a.a.a", and a
// count of 0 gives an empty string.
std::string repeated(const std::string& part, size_t count, const std::string& separator) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) joined += (i > 0 ? separator : "") + part;
  return joined;
}

// Inline tables nested count deep, each entered through a dotted key of parts parts.
std::string nestedInlineTables(size_t count, size_t parts) {
  // Built from the inside out, each pass wrapping what is there so far. For a count of 2 and 2
  // parts the value goes from 1 to {k.k = 1} and then to {k.k = {k.k = 1}}.
  std::string value = "1";
  for (size_t i = 0; i < count; ++i) value = "{" + repeated("k", parts, ".") + " = " + value + "}";
  return value;
}

TEST(ParseTest, RefusesNestingTooDeepBeforeDecoding) {
  const std::string tooDeep = ": nested more than 100 levels deep (parts of dotted keys and table headers, arrays, "
                              "inline tables); the keys of vorn.toml are a few levels deep";
  struct Case {
    std::string name, text;
    size_t line;
  };
  const std::vector<Case> cases = {
      {"dotted key of half a million parts", std::string(minimalFile) + repeated("a", 500'000, ".") + " = 1\n", 5},
      {"table header of half a million parts", std::string(minimalFile) + "[" + repeated("a", 500'000, ".") + "]\n", 5},
      {"array of tables header", std::string(minimalFile) + "[[" + repeated("a", 100, " . ") + "]]\n", 5},
      {"header and key together",
       std::string(minimalFile) + "[" + repeated("a", 60, ".") + "]\n" + repeated("b", 41, ".") + " = 1\n", 6},
      {"arrays", std::string(minimalFile) + "x = " + repeated("[", 1'000'000, "") + "\n", 5},
      {"inline tables of short dotted keys", "x = " + nestedInlineTables(250, 9) + "\n", 1},
      {"arrays over lines", "x = [\n" + repeated("[", 99, "\n"), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseError(c.text), "parse vorn.toml: line " + std::to_string(c.line) + tooDeep);
  }

  // Dots and brackets of strings, values and comments are no nesting.
  const std::string dots = repeated("a", 1000, ".");
  // The first three stand exactly at the limit: 100 parts, 50 + 50, and x with 99 arrays. The
  // others hold a thousand dots or stray brackets where they mean nothing: in quoted keys, in
  // one-line and multi-line strings with escaped quotes, in floats, in a date's fraction and in a
  // comment.
  const std::vector<std::string> fine = {
      "[" + repeated("a", 100, ".") + "]\n",
      "[" + repeated("a", 50, ".") + "]\n" + repeated("b", 50, ".") + " = 1\n",
      "x = " + repeated("[", 99, "") + repeated("]", 99, "") + "\n",
      "\"" + dots + "\" = 1\n'" + dots + ".b' = 2\n",
      "s = \"" + dots + "[{\\\"\"\nl = '" + dots + "[{'\n",
      "m = \"\"\"\n" + dots + "\n[[[[\\\"\"\"\"\"\nn = \'\'\'" + dots + "\n[{\'\'\'\n",
      "v = [" + repeated("1.5", 1000, ", ") + "] # " + dots + "\n",
      "t = {a.b = 1979-05-27 07:32:00.999, c = [2.5, {d.e = 0.1}]}\n",
  };
  for (const std::string& text : fine) {
    // Only the start of the text is shown in a failure, as some of these run to thousands of
    // characters.
    SCOPED_TRACE(text.substr(0, 60));
    VornConfig config;
    // The minimal file comes after the odd text. If the depth check or the decoder lost track of
    // where a string ends, the tables that follow would not be read and the name would be missing.
    EXPECT_NO_THROW(config = parseText(text + minimalFile));
    EXPECT_EQ(config.app.name, "shop") << "what follows is read as well";
  }
}

TEST(ParseTest, RefusesTextOfTooManyPartsBeforeDecoding) {
  const std::string tooMany = ": more than 100000 parts (parts of dotted keys and table headers, arrays, inline "
                              "tables, values); the keys and values of vorn.toml are a few hundred";
  // minimalFile is six parts; "x = [...]" two and one per value.
  auto withValues = [](size_t count) { return std::string(minimalFile) + "x = [" + repeated("0", count, ",") + "]\n"; };
  std::string chains;
  for (int i = 0; i < 1001; ++i) chains += "k" + std::to_string(i) + repeated(".a", 98, "") + " = 0\n";
  struct Case {
    std::string name, text;
    size_t line;
  };
  // A header [[volumes]] counts as two parts, so 50000 of them fill the limit and the next line
  // breaks it. An empty inline table is one part: x, its array and 99999 tables make 100001.
  const std::vector<Case> cases = {
      {"one value too many", withValues(99'993), 5},
      {"dotted keys of a hundred parts each", chains + minimalFile, 1001},
      {"array of tables headers", repeated("[[volumes]]", 50'001, "\n") + "\n" + minimalFile, 50'001},
      {"empty inline tables", "x = [" + repeated("{}", 99'999, ",") + "]\n" + minimalFile, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseError(c.text), "parse vorn.toml: line " + std::to_string(c.line) + tooMany);
  }
  EXPECT_EQ(parseText(withValues(99'992)).app.name, "shop");
}

// head, then a comment that makes the text size bytes long.
std::string padded(const std::string& head, size_t size) {
  std::string text = head + "#";
  // The 1 leaves room for the final newline. The minimal file has 53 bytes and 54 with the comment
  // sign, so for 1048576 bytes 1048521 letters are added. The head must be at least two bytes
  // shorter than size, or the unsigned subtraction wraps around.
  text.append(size - text.size() - 1, 'x');
  return text + "\n";
}

// Comment lines without end, from a stream that cannot be sought.
class EndlessComments : public std::streambuf {
 public:
  EndlessComments() {
    // One comment line of 64 bytes: the sign, 62 letters and a newline. It is valid TOML however
    // often it is repeated, so only the size can be a reason to refuse the text.
    line_.fill('x');
    line_.front() = '#';
    line_.back() = '\n';
  }

  // What the reader has really taken: the bytes handed out less those still waiting in the buffer.
  // Before the first read both pointers are null and the result is 0.
  size_t consumed() const { return handedOut_ - static_cast<size_t>(egptr() - gptr()); }

 protected:
  // Called when the buffer is used up. It offers the same line again and never reports the end, so
  // a reader that waits for the end of the file would not return.
  int_type underflow() override {
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    handedOut_ += line_.size();
    return traits_type::to_int_type(line_.front());
  }

 private:
  std::array<char, 64> line_;
  // Grows by a whole line of 64 at a time, so on its own it can be ahead of what was read.
  size_t handedOut_ = 0;
};

TEST(ParseTest, RefusesTextOverOneMebibyteUnparsed) {
  const std::string refused = "read vorn.toml: the file is ";
  const std::string limit =
      "over the limit of 1048576 bytes (1 MiB) — a project file is a few kilobytes; check that this is the right file";
  struct Case {
    std::string name, text, error;
  };
  // 1 << 20 is 1048576, the largest size accepted. An empty error means that the text must parse.
  // The third text is not TOML either, and the complaint about its size shows that it was never
  // handed to the TOML parser.
  const std::vector<Case> cases = {
      {"exactly 1 MiB", padded(minimalFile, 1 << 20), ""},
      {"one byte more", padded(minimalFile, (1 << 20) + 1), refused + "1048577 bytes, " + limit},
      {"no TOML and one byte more", padded("[\x7f\n", (1 << 20) + 1), refused + "1048577 bytes, " + limit},
      {"5 MiB", padded(minimalFile, 5 << 20), refused + "5242880 bytes, " + limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseError(c.text), c.error.empty() ? "(parsed without error)" : c.error);
  }

  EndlessComments endless;
  std::istream in(&endless);
  try {
    parse(in);
    ADD_FAILURE() << "an endless text was accepted";
  } catch (const Error& e) {
    // This stream cannot tell its size, so the message goes straight from "the file is" to the
    // limit, without a number of bytes.
    EXPECT_EQ(e.message(), refused + limit);
  }
  // One byte past the limit is enough to know that the text is too long, and nothing more may be
  // taken. Here that means 16385 lines handed out, 1048640 bytes, with 63 of them left unread.
  EXPECT_EQ(endless.consumed(), (1u << 20) + 1);
}

TEST(ParseTest, WarnsOfUnknownKeysInFileOrder) {
  struct Case {
    std::string name, text;
    std::vector<std::string> warnings;
  };
  // The hint to move a key to [deploy] is given at the top level and under [app]; inside
  // [deploy.limits] a port gets none, since the unknown table is reported and its contents are
  // not. An unknown table gives one warning however much it holds, but the same unknown key in two
  // jobs gives two. limits.cpu follows the minimal file, so it lies in [deploy] and is reported as
  // deploy.limits.
  const std::vector<Case> cases = {
      {"deploy key at the top",
       "cpu = 2\n" + std::string(minimalFile),
       {"\"cpu\" is ignored: cpu belongs under [deploy]"}},
      {"deploy key under [app]",
       "[app]\nname = \"shop\"\ncpu = 2\n[deploy]\nhealth_path = \"/\"\n",
       {"\"app.cpu\" is ignored: cpu belongs under [deploy], not [app]"}},
      {"unknown key under [app]",
       "[app]\nname = \"shop\"\nsize = 2\n[deploy]\nhealth_path = \"/\"\n",
       {"\"app.size\" is not a known vorn.toml key and is ignored"}},
      {"deploy key deeper down",
       std::string(minimalFile) + "[deploy.limits]\nport = 1\n",
       {"\"deploy.limits\" is not a known vorn.toml key and is ignored"}},
      {"unknown table reported once",
       "[extra]\na = 1\nb = 2\n[extra.more]\nc = 3\n" + std::string(minimalFile),
       {"\"extra\" is not a known vorn.toml key and is ignored"}},
      {"in file order, not key order",
       "zeta = 1\n[app]\nname = \"shop\"\nworkers = 2\n[deploy]\nhealth_path = \"/\"\nalpha = 1\n" +
           job("name = \"a\"\nretries = 3") + job("name = \"b\"\nretries = 1"),
       {"\"zeta\" is not a known vorn.toml key and is ignored",
        "\"app.workers\" is not a known vorn.toml key and is ignored",
        "\"deploy.alpha\" is not a known vorn.toml key and is ignored",
        "\"jobs.retries\" is not a known vorn.toml key and is ignored",
        "\"jobs.retries\" is not a known vorn.toml key and is ignored"}},
      {"dotted key",
       std::string(minimalFile) + "limits.cpu = 1\n",
       {"\"deploy.limits\" is not a known vorn.toml key and is ignored"}},
      {"env and labels take any key", std::string(minimalFile) + "[env]\ncpu = \"1\"\n[labels]\nsize = \"x\"\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole list is compared, so an extra, missing or misplaced warning fails. The case with
    // zeta before app tells file order from sorted order.
    EXPECT_EQ(parseText(c.text).warnings, c.warnings);
  }
}

TEST(ParseTest, DatabaseVersionAsText) {
  // The version may be a string, a number or a boolean and is turned into text. A float without a
  // fraction loses its point, so 17.0 reads as 17, and a large one is written out in digits and
  // not with an exponent. The last case has no version line at all and gives an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"version = 17", "17"},   {"version = 11.4", "11.4"}, {"version = 17.0", "17"},
      {"version = \"8\"", "8"}, {"version = 0.1", "0.1"},   {"version = 1e20", "100000000000000000000"},
      {"version = -3", "-3"},   {"version = true", "true"}, {"", ""},
  };
  for (const auto& [line, text] : cases) {
    SCOPED_TRACE(line);
    VornConfig config = parseText(std::string(minimalFile) + "[[databases]]\nname = \"db\"\n" + line + "\n");
    ASSERT_EQ(config.databases.size(), 1u);
    EXPECT_EQ(config.databases[0].versionString(), text);
  }
}

}  // namespace
}  // namespace vorn::projectfile
