// The starters checked the way their users would: the sources compile, and
// the agents' webhook server answers as documented.
#include <optional>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/hmac.h>

#include "base/context.h"
#include "base/process.h"
#include "cmd/init/files.h"
#include "support/eventually.h"
#include "support/system_programs.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempDir;

// Each key is a path relative to dir, so a caller can hand the same key to dir.file to get the
// full path of what was written.
void writeStarter(const TempDir& dir, const InitFileMap& files) {
  for (const auto& [path, text] : files) dir.write(path, text);
}

// Runs a program to its end and hands back exit code, standard output and standard error; judging
// the exit code is left to the caller. extraEnv holds NAME=value strings that are added to this
// process's own environment, and input becomes the program's standard input.
process::Result runTool(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv = {}, const std::string& input = "") {
  process::Spec spec{.program = program, .args = args, .input = input};
  // The environment has to be filled in before the next line, which reaches through the optional
  // to append to it.
  spec.environment = process::currentEnvironment();
  spec.environment->insert(spec.environment->end(), extraEnv.begin(), extraEnv.end());
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  // The deadline keeps a tool that hangs, such as a server that does not shut down, from blocking
  // the test run.
  return process::run(Context().withTimeout(testing::waitLimit), spec);
}

TEST(InitStarters, PythonSourcesCompile) {
  std::optional<std::string> python = testing::systemProgram("python3");
  if (!python) GTEST_SKIP() << "python3 is not installed; this check needs it";
  for (const auto& [key, starter] : initTemplates()) {
    // A fresh folder for each starter, so that files of one cannot mix with those of the next.
    TempDir dir;
    InitFileMap files = initFiles("app", "", starter);
    writeStarter(dir, files);
    std::vector<std::string> args = {"-m", "py_compile"};
    for (const auto& entry : files) {
      if (entry.first.ends_with(".py")) args.push_back(dir.file(entry.first));
    }
    // Two entries are the bare "-m py_compile"; a starter with one .py file would give three. At
    // two there is no Python source to compile, so the starter is passed over.
    if (args.size() == 2) continue;
    auto result = runTool(*python, args);
    EXPECT_EQ(result.exitCode, 0) << key << ": " << result.err;
  }
}

TEST(InitStarters, JavaScriptSourcesPassNodeCheck) {
  std::optional<std::string> node = testing::systemProgram("node");
  if (!node) GTEST_SKIP() << "node is not installed; this check needs it";
  TempDir dir;
  writeStarter(dir, initFiles("app", "", initTemplates().at("node")));
  // With --check node only parses the script, so the server is not started and needs no port.
  auto result = runTool(*node, {"--check", dir.file("server.js")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Stands in for the model call.
constexpr const char* stubAgent = R"py(
def run(task):
    if task == "fail":
        raise RuntimeError("boom")
    return "echo: " + task
)py";

// Serves the starter's server on loopback at a port the system picks, sends
// it each raw request of the JSON list on standard input and prints the
// answers as JSON: status (0 for none), header lines and body.
constexpr const char* webhookProbe = R"py(
import json, socket, sys, threading

sys.path.insert(0, sys.argv[1])
import server

server.setup_logging()
httpd = server.make_server(("127.0.0.1", 0))
threading.Thread(target=httpd.serve_forever, daemon=True).start()

def exchange(request):
    reply = b""
    with socket.create_connection(httpd.server_address, timeout=10) as conn:
        try:
            conn.sendall(request.encode("utf-8"))
        except OSError:
            pass  # the server may answer and close before it read everything
        try:
            while chunk := conn.recv(65536):
                reply += chunk
        except OSError:
            pass
    return reply


answers = []
for request in json.load(sys.stdin):
    head, _, body = exchange(request).partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    answers.append({"status": int(lines[0].split()[1]) if head else 0,
                    "headers": lines[1:] if head else [], "body": body.decode("utf-8")})
httpd.shutdown()
json.dump(answers, sys.stdout)
)py";

// HMAC-SHA256 as lowercase hex. The buffer fits the largest digest OpenSSL has, while length tells
// how much was filled: 32 bytes here, so 64 digits. The width of two keeps a leading zero, so byte
// 10 becomes "0a" and not "a".
std::string hmacHex(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// Each header in headers must end with its own \r\n, because the format adds only the blank line
// that closes the head. No Content-Length is added for the body, which lets a test declare a
// length that does not match what it sends.
std::string request(const std::string& method, const std::string& path, const std::string& headers = "",
                    const std::string& body = "") {
  return fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1\r\n{}\r\n{}", method, path, headers, body);
}

// An empty signature leaves the header out altogether. To send a header with an empty digest, pass
// the bare prefix "sha256=".
std::string webhook(const std::string& body, const std::string& signature) {
  std::string headers = fmt::format("Content-Length: {}\r\n", body.size());
  if (!signature.empty()) headers += "X-Vorn-Signature: " + signature + "\r\n";
  return request("POST", "/webhook", headers, body);
}

// The answers stand in the order of the requests, and the log is all the probe process wrote to
// standard error. If the probe failed, answers is an empty array.
struct ServerRun {
  nlohmann::json answers;
  std::string log;
};

// Lays out the agent starter with a stub agent and the probe script beside it. Each serve call
// starts a new Python process on those files, so server state does not carry over from one call to
// the next.
class WebhookServer : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = testing::systemProgram("python3");
    // A skip in SetUp also keeps the test body from running, which is why serve and the tests may
    // dereference python_ unchecked.
    if (!python_) GTEST_SKIP() << "python3 is not installed; this check needs it";
    InitFileMap files = initFiles("bot", "", initTemplates().at("agent-anthropic"));
    // Replaced in the map before anything is written, so the server imports the stub and no model
    // is called.
    files["agent.py"] = stubAgent;
    writeStarter(app_, files);
    app_.write("probe.py", webhookProbe);
  }

  // Sends all requests, in order, to one server process that gets the secret through
  // WEBHOOK_SECRET. The requests must be valid UTF-8, since dump throws on other bytes.
  ServerRun serve(const std::string& secret, const std::vector<std::string>& requests) {
    auto result = runTool(*python_, {app_.file("probe.py"), app_.path()}, {"WEBHOOK_SECRET=" + secret},
                          nlohmann::json(requests).dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Output of a failed probe may not be JSON, and parsing it would throw. The empty array makes
    // the callers' size check fail instead, next to the error printed above.
    if (result.exitCode != 0) return {nlohmann::json::array(), result.err};
    return {nlohmann::json::parse(result.out), result.err};
  }

  // Matches only a server started with the fixture's secret; a test that serves another one has to
  // sign by itself.
  std::string signedWebhook(const std::string& body) { return webhook(body, "sha256=" + hmacHex(secret, body)); }

  const std::string secret = "s3cret-for-tests";
  std::optional<std::string> python_;
  TempDir app_;
};

TEST_F(WebhookServer, AnswersEachRequestAsDocumented) {
  // The body is compared as parsed JSON, so spacing and key order in the answer do not matter.
  struct Case {
    std::string name;
    std::string request;
    int status;
    nlohmann::json body;
  };
  const std::string task = R"({"task": "  say hi  "})";
  // The two size cases bracket the limit: 1048575 spaces plus "x" make 1048576 bytes and are
  // accepted, while a declared 1048577 gets 413. That request carries no signature and still does
  // not get 401, so the length is checked first. The tasks with blanks around them show that the
  // server trims before it runs the agent.
  const Case cases[] = {
      {"health", request("GET", "/healthz"), 200, {{"ok", true}}},
      {"other GET", request("GET", "/webhook"), 404, {{"error", "not found"}}},
      {"other POST", request("POST", "/healthz", "Content-Length: 0\r\n"), 404, {{"error", "not found"}}},
      {"declared too large, before the signature", request("POST", "/webhook", "Content-Length: 1048577\r\n"), 413,
       {{"error", "too large"}}},
      {"negative length", request("POST", "/webhook", "Content-Length: -1\r\n"), 413, {{"error", "too large"}}},
      {"no signature", webhook(task, ""), 401, {{"error", "missing or wrong signature"}}},
      {"wrong signature", webhook(task, "sha256=" + hmacHex("other", task)), 401,
       {{"error", "missing or wrong signature"}}},
      {"signature without its prefix", webhook(task, hmacHex(secret, task)), 401,
       {{"error", "missing or wrong signature"}}},
      {"signed empty body", signedWebhook(""), 400, {{"error", "no task"}}},
      {"signed empty task", signedWebhook(R"({"task": " "})"), 400, {{"error", "no task"}}},
      {"task of a JSON object", signedWebhook(task), 200, {{"result", "echo: say hi"}}},
      {"plain text", signedWebhook("  plain words\n"), 200, {{"result", "echo: plain words"}}},
      {"other JSON in compact form", signedWebhook(R"([1, {"a": 2}])"), 200, {{"result", R"(echo: [1,{"a":2}])"}}},
      {"largest body", signedWebhook(std::string(1048575, ' ') + "x"), 200, {{"result", "echo: x"}}},
      {"agent failure", signedWebhook(R"({"task": "fail"})"), 500, {{"error", "the agent failed, see the logs"}}},
  };
  std::vector<std::string> requests;
  for (const Case& c : cases) requests.push_back(c.request);
  ServerRun run = serve(secret, requests);
  // The loop pairs answers with cases by index, so it must not start when the counts differ.
  ASSERT_EQ(run.answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const nlohmann::json& answer = run.answers[i];
    EXPECT_EQ(answer["status"], cases[i].status) << cases[i].name;
    EXPECT_EQ(nlohmann::json::parse(answer["body"].get<std::string>()), cases[i].body) << cases[i].name;
    EXPECT_THAT(answer["headers"], ::testing::Contains("Content-Type: application/json")) << cases[i].name;
    // The declared length is held against the bytes that arrived, so an answer cut short or
    // miscounted is noticed.
    EXPECT_THAT(answer["headers"],
                ::testing::Contains(fmt::format("Content-Length: {}", answer["body"].get<std::string>().size())))
        << cases[i].name;
  }
  EXPECT_THAT(run.log, HasSubstr("POST /webhook"));
  EXPECT_THAT(run.log, HasSubstr("agent run failed"));
  EXPECT_THAT(run.log, HasSubstr("RuntimeError: boom"));
  // These words are in the task of several cases above, accepted and refused, and in one answer.
  EXPECT_THAT(run.log, Not(HasSubstr("say hi"))) << "a request body reached the log";
}

TEST_F(WebhookServer, ContentLengthThatIsNoNumberGetsNoAnswer) {
  ServerRun run = serve(secret, {request("POST", "/webhook", "Content-Length: 12abc\r\n", "{}")});
  ASSERT_EQ(run.answers.size(), 1u);
  // The probe reports 0 when the connection closed without a single byte of reply. The reason then
  // shows only in the log, which has to name the header.
  EXPECT_EQ(run.answers[0]["status"], 0);
  EXPECT_THAT(run.log, HasSubstr("Content-Length"));
}

TEST_F(WebhookServer, RefusesEverythingWithoutASecret) {
  const std::string body = R"({"task": "hi"})";
  // One signature is computed with the same empty secret the server gets, the other is the prefix
  // with no digest. Both must be refused.
  ServerRun run = serve("", {webhook(body, "sha256=" + hmacHex("", body)), webhook(body, "sha256=")});
  ASSERT_EQ(run.answers.size(), 2u);
  for (const auto& answer : run.answers) EXPECT_EQ(answer["status"], 401);
}

TEST_F(WebhookServer, RunsOnceFromTheCommandLine) {
  // Runs server.py itself instead of the probe. The words after "run" are joined with a space into
  // one task; without words, as in the second call, the task comes from TASK.
  auto words = runTool(*python_, {app_.file("server.py"), "run", "hello", "world"});
  EXPECT_EQ(words.exitCode, 0) << words.err;
  EXPECT_EQ(words.out, "echo: hello world\n");
  auto fromEnvironment = runTool(*python_, {app_.file("server.py"), "run"}, {"TASK=from the job"});
  EXPECT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.err;
  EXPECT_EQ(fromEnvironment.out, "echo: from the job\n");
}

}  // namespace
}  // namespace vorn::cmd
