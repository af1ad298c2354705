/*
 * Tests signing in and signing up against a fake platform. Most tests call runLogin or runSignup
 * in this process and check the printed text, the requests and the stored token; the Login fixture
 * redirects the configuration folder, the browser opener and the wait between polls for them. Two
 * tests start the real vornctl instead, because they need what one process cannot show: two
 * commands competing for the token file's lock, and a terminal that outlives the command. Order
 * matters in both, so they wait for a visible sign of each step before taking the next.
 */
#include "cmd/login/login.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <pty.h>
#include <sstream>
#include <unistd.h>

#include "auth/active_workspace.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/services.h"
#include "support/built_in_sign_in.h"
#include "support/cli_runner.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/pty_process.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// A printf format filled by deviceReply: first the complete address, then the lifetime in seconds.
constexpr const char* kDevice = R"({"device_code": "dc-1", "user_code": "WXYZ-1234",
  "verification_uri": "https://id.test/device", "verification_uri_complete": "%s",
  "expires_in": %d, "interval": 1})";

// The finished reply has to fit into 512 bytes, since snprintf cuts off the rest and the JSON
// would lose its end. The address is inserted as it is, so it must not need JSON escaping.
std::string deviceReply(const std::string& complete, int expiresIn) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, kDevice, complete.c_str(), expiresIn);
  return buffer;
}

// Each test runs in a process of its own: configuration folder, PATH and
// the poll wait are set for the whole process.
class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace::configDir = [this] { return home_.file("config"); };
    auth::setActiveWorkspace("");
    // Returns at once, so polls follow each other without a pause, yet still reports a context
    // that is done, so an expired deadline can end the polling.
    auth::waitBetweenPolls = [](const Context& ctx, std::chrono::seconds) { return !ctx.done(); };
    // Stands in for the desktop's opener and records its arguments in a file. PATH will hold only
    // this folder, so no real browser opens; the script still works because echo is built into the
    // shell.
    home_.write("bin/xdg-open", "#!/bin/sh\necho \"$@\" > " + home_.file("opened") + "\n", 0755);
    ::setenv("PATH", home_.file("bin").c_str(), 1);
    cmd_ = cli::Command::make({.use = "login"});
    cmd_->setOut(out_);
    cmd_->setErr(err_);
  }

  // The opener is started without waiting for it: it shows up later.
  bool waitForOpened() const {
    // The shell creates the file before echo fills it, so its mere existence proves nothing. The
    // newline that echo writes last shows that the address is complete.
    return testing::eventually([this] {
      return std::string_view(files::readIfExists(home_.file("opened"), 1 << 20).value_or("")).ends_with("\n");
    });
  }

  // Overrides startProcess with its own value, so by default programs really start. It is here for
  // the test that assigns a lambda over its local variables, which must not stay in place after
  // that test.
  testing::ScopedOverride<decltype(startProcess)> starts_{startProcess, startProcess};
  TempDir home_;
  FakePlatform fake_;
  std::unique_ptr<cli::Command> cmd_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Login, DeviceFlowSignsInAndStoresTheToken) {
  // The reply carries two addresses: the short one is printed for the user to type, the complete
  // one with the code in it goes to the browser.
  fake_.on("POST", "/oauth/v2/device_authorization").reply(200, deviceReply("https://id.test/device?code=WXYZ", 60));
  fake_.on("POST", "/oauth/v2/token")
      .reply(400, R"({"error": "authorization_pending"})")
      .reply(200, R"({"access_token": "at-1", "refresh_token": "rt-1", "expires_in": 3600, "token_type": "Bearer"})");
  runLogin(*cmd_, "", {fake_.url(), "cid-1"});
  EXPECT_EQ(out_.str(),
            "\nOpen the following URL in your browser:\n\n  https://id.test/device\n\n"
            "Enter code: WXYZ-1234\n\nWaiting for authentication...\nSuccessfully logged in.\n");
  std::string stored = home_.read("config/token.json");
  EXPECT_NE(stored.find("\"access_token\": \"at-1\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"refresh_token\": \"rt-1\""), std::string::npos) << stored;
  // One poll was answered with "pending" and one with the token; polling must stop there.
  EXPECT_EQ(fake_.requests("POST", "/oauth/v2/token").size(), 2u);
  ASSERT_TRUE(waitForOpened());
  EXPECT_EQ(home_.read("opened"), "https://id.test/device?code=WXYZ\n");
}

// Numbers written as a real server may write them, and replies of a server
// that cannot answer for a moment.
TEST_F(Login, SignsInThroughAnUnsteadyServerAndKeepsTheGrantedScope) {
  fake_.on("POST", "/oauth/v2/device_authorization")
      .reply(200, R"({"device_code": "dc-1", "user_code": "WXYZ-1234", "verification_uri": "https://id.test/device",
        "verification_uri_complete": "https://id.test/device", "expires_in": "60", "interval": 1.0})");
  // Neither a 503 with a JSON error nor a 502 with an HTML page may end the login; the third poll
  // brings the token.
  fake_.on("POST", "/oauth/v2/token")
      .reply(503, R"({"error": "temporarily_unavailable"})")
      .reply(502, "<html>Bad Gateway</html>", "text/html")
      .reply(200, R"({"access_token": "at-1", "refresh_token": "rt-1", "expires_in": 3600.0, "token_type": "Bearer",
        "scope": "openid email"})");
  runLogin(*cmd_, "", {fake_.url(), "cid-1"});
  EXPECT_THAT(out_.str(), ::testing::EndsWith("Waiting for authentication...\nSuccessfully logged in.\n"));
  // Two polls failed, but only the first is reported; the 502 adds no line of its own.
  EXPECT_EQ(err_.str(),
            "Warning: the sign-in server answered with an error (token error \"temporarily_unavailable\"); still "
            "trying "
            "until the code expires\n")
      << "said once";
  EXPECT_EQ(fake_.requests("POST", "/oauth/v2/token").size(), 3u);
  std::string stored = home_.read("config/token.json");
  EXPECT_NE(stored.find("\"access_token\": \"at-1\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"scope\": \"openid email\""), std::string::npos) << stored;
  // Nothing is read from the file here. The wait lets the opener finish writing under home_ before
  // the fixture is torn down.
  ASSERT_TRUE(waitForOpened());
}

// A figure of the device reply that cannot be used does not end the login
// before its first poll: the code is taken to last 15 minutes, and the
// server still says when it has expired.
TEST_F(Login, PollsWithinTheCodesLifetimeAsTheDeviceReplyGivesIt) {
  using namespace std::chrono;
  // The fields are spliced into the device reply. An interval of 2.5 is rounded up to 3 seconds,
  // and numbers written as strings count. Zero, words or missing fields fall back to 15 minutes
  // and 5 seconds.
  struct Case {
    std::string fields;
    seconds lifetime;
    seconds firstWait;
  } cases[] = {
      {R"("expires_in": 600, "interval": 2.5)", seconds(600), seconds(3)},
      {R"("expires_in": "600", "interval": "2")", seconds(600), seconds(2)},
      {R"("expires_in": 0, "interval": 0)", minutes(15), seconds(5)},
      {R"("expires_in": "soon", "interval": "often")", minutes(15), seconds(5)},
      {R"("user_code": "WXYZ-1234")", minutes(15), seconds(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::vector<std::pair<seconds, Context::Clock::duration>> waits;  // each wait, and the time left then
    // Records instead of sleeping. Without a deadline the time left would be counted from the
    // clock's epoch and come out far below zero, which fails the lower bound checked below.
    auth::waitBetweenPolls = [&](const Context& ctx, seconds wait) {
      waits.emplace_back(wait, ctx.deadline().value_or(Context::Clock::time_point{}) - Context::Clock::now());
      return !ctx.done();
    };
    FakePlatform fake;
    fake.on("POST", "/oauth/v2/device_authorization").reply(200, R"({"device_code": "dc-1", )" + c.fields + "}");
    fake.on("POST", "/oauth/v2/token")
        .reply(400, R"({"error": "authorization_pending"})")
        .reply(400, R"({"error": "expired_token"})");
    // The second poll's "expired_token" has to end the login with an error, so returning normally
    // is the failure here.
    try {
      runLogin(*cmd_, "", {fake.url(), "cid-1"});
      ADD_FAILURE() << "signed in";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "device code expired — run 'vornctl login' again");
    }
    // Two polls and two waits: there is a wait before the first poll as well.
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].first, c.firstWait);
    // Some time passes between the reply and the first wait, so the time left is at most the
    // lifetime. A minute of slack covers a slow machine: for 600 seconds it must lie above 540.
    EXPECT_LE(waits[0].second, c.lifetime);
    EXPECT_GT(waits[0].second, c.lifetime - minutes(1));
  }
  // None of the five expired logins may leave a token behind.
  EXPECT_EQ(::access(home_.file("config/token.json").c_str(), F_OK), -1);
}

// Added to the clock unbounded, such a lifetime would overflow it.
TEST_F(Login, ACodeThatOutlivesAnyClockStillPolls) {
  // The lifetime given is the largest signed 64-bit integer: a well-formed number, but no usable
  // deadline.
  fake_.on("POST", "/oauth/v2/device_authorization")
      .reply(200, R"({"device_code": "dc-1", "user_code": "WXYZ-1234", "verification_uri": "https://id.test/device",
        "verification_uri_complete": "https://id.test/device", "expires_in": 9223372036854775807, "interval": 1})");
  fake_.on("POST", "/oauth/v2/token").reply(200, R"({"access_token": "at-1", "expires_in": 60})");
  runLogin(*cmd_, "", {fake_.url(), "cid-1"});
  EXPECT_THAT(out_.str(), ::testing::EndsWith("Successfully logged in.\n"));
  ASSERT_TRUE(waitForOpened());
}

TEST_F(Login, OnlyWebAddressesReachTheBrowserOpener) {
  std::vector<std::string> started;
  // Records the command line and claims success without starting anything. The call is made
  // directly, so this test need not wait for the opener's file.
  startProcess = [&](const process::Spec& spec) {
    started.push_back(spec.program + " " + text::join(spec.args, " "));
    return true;
  };
  // Every one of these logins must succeed, but only the last address may be opened. "-x" is in
  // the list because an opener could take it for an option.
  for (const char* address : {"file:///etc/passwd", "-x", "javascript:alert(1)", "http://id.test/device"}) {
    FakePlatform fake;
    fake.on("POST", "/oauth/v2/device_authorization").reply(200, deviceReply(address, 30));
    fake.on("POST", "/oauth/v2/token").reply(200, R"({"access_token": "at", "expires_in": 60})");
    runLogin(*cmd_, "", {fake.url(), "cid-1"});
  }
  EXPECT_EQ(started, std::vector<std::string>{home_.file("bin/xdg-open") + " http://id.test/device"});
}

TEST_F(Login, MissingOpenerAndMissingSettings) {
  // With an empty folder as PATH there is no opener to find. Login must still finish, as the
  // address is printed too.
  TempDir noPrograms;
  ::setenv("PATH", noPrograms.path().c_str(), 1);
  fake_.on("POST", "/oauth/v2/device_authorization").reply(200, deviceReply("https://id.test/d", 30));
  fake_.on("POST", "/oauth/v2/token").reply(200, R"({"access_token": "at", "expires_in": 60})");
  EXPECT_NO_THROW(runLogin(*cmd_, "", {fake_.url(), "cid-1"}));
  try {
    // Both settings are empty, as in a build that did not define them.
    runLogin(*cmd_, "", {"", ""});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "binary is not configured — build with -DVORN_AUTH_DOMAIN and -DVORN_CLIENT_ID to set "
                           "AuthDomain and ClientID");
  }
}

// A renewal by another vornctl process, under way when login stores a new
// sign-in: the renewal must not write the sign-in it renewed over it.
TEST(LoginBesideARenewal, SavesAfterTheRenewalAndKeepsItsOwnSignIn) {
  FakePlatform fake;
  testing::CliRunner cli;
  testing::BuiltInSignIn signIn(fake, cli, build::AuthDomain);
  cli.env("VORN_API_URL", fake.url());
  // The stored sign-in has expired, so "projects list" must renew it before it can ask for
  // anything.
  cli.home().write(".config/vornctl/token.json", testing::kExpiredSignIn);
  // The token reply is held open until finish is called, which keeps the renewal under way for as
  // long as the test needs.
  testing::Stream& refresh = fake.on("POST", "/oauth/v2/token").stream(200, "application/json");
  fake.on("GET", "/api/v1/projects").reply(200, "[]");

  auto renewal = cli.start({"projects", "list"});
  // Login may start only now. Started earlier, it could take the lock before the renewal does, and
  // the order under test would not occur.
  ASSERT_TRUE(refresh.waitUntilOpened()) << renewal->err();
  auto login = cli.start({"login", "--token", "pat-1"});
  // With the lock file open in login while the renewal still waits for its reply, the two are
  // known to overlap.
  ASSERT_TRUE(testing::eventually([&] { return login->hasOpen(cli.configDir() + "/token.json.lock"); }))
      << "login waits for the sign-in's lock; it printed: " << login->out();
  refresh.write(testing::kRenewedSignIn);
  refresh.finish();

  EXPECT_EQ(renewal->wait(), 0) << renewal->err();
  EXPECT_EQ(login->wait(), 0) << login->err();
  EXPECT_EQ(login->out(), "Successfully logged in via token.\n");
  // The renewal saved its tokens first and login wrote last, so the token given on the command
  // line is the one that remains.
  std::string stored = cli.home().read(".config/vornctl/token.json");
  EXPECT_NE(stored.find("\"access_token\": \"pat-1\""), std::string::npos) << stored;
}

TEST(Signup, ReadsLinesAndThePasswordFromTheConsoleWithoutLosingBytes) {
  FakePlatform fake;
  fake.on("POST", "/api/v1/signup")
      .reply(200, R"({"org": {"ID": "o-1", "Name": "Acme"}, "project": {"id": "p-1", "name": "default"}})");
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // All answers are in the terminal before the first prompt. A reader that takes in more than its
  // line, or a switch to hidden input that drops pending bytes, would lose the later ones. The
  // blanks around the address and the password must be trimmed.
  std::string typed = "  me@example.test \nme\nAcme Inc\n s3cret \nINVITE\n";
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  auto cmd = cli::Command::make({.use = "signup"});
  std::ostringstream out;
  cmd->setOut(out);
  runSignup(*cmd, fake.url(), slave);
  ::close(slave);
  ::close(master);
  // The first prompts run together because the typed newlines are echoed by the terminal and do
  // not pass through out. The line break after "Password: " comes from the command itself.
  EXPECT_EQ(out.str(),
            "Email:    Username: Org name: Password: \nInvite code: \nAccount created successfully.\n"
            "Org:     Acme (ID: o-1)\nProject: default (ID: p-1)\n\nRun 'vornctl login' to authenticate.\n");
  auto request = fake.lastRequest("POST", "/api/v1/signup");
  EXPECT_EQ(request.body,
            R"({"email":"me@example.test","username":"me","password":"s3cret","org_name":"Acme Inc","invite_code":"INVITE"})");
  // There is no account yet, so the request must go out without credentials.
  EXPECT_FALSE(request.hasHeader("Authorization"));
}

// vornctl runs under a shell that outlives it in the same terminal, so the
// terminal's mode can be read after the interrupt ended vornctl.
TEST(Signup, InterruptAtThePasswordLeavesTheTerminalEchoing) {
  TempDir home;
  // The binary is the argument after the -c script, so the shell sees it as $0. The trap runs a
  // no-op instead of ignoring the signal, since an ignored signal would stay ignored in vornctl,
  // while a trapped one goes back to its default there. The final read keeps the shell, and with
  // it the terminal, alive until the mode has been read.
  testing::PtyProcess terminal("/usr/bin/env",
                               {"-i", "HOME=" + home.path(), "PATH=/usr/bin:/bin", "/bin/sh", "-c",
                                "trap : INT; \"$0\" signup; echo \"ended $?\"; read rest", VORNCTL_BINARY},
                               80, 24);
  for (const auto& [prompt, answer] : std::vector<std::pair<std::string, std::string>>{
           {"Email:    ", "me@example.test\r"}, {"Username: ", "me\r"}, {"Org name: ", "Acme\r"}}) {
    ASSERT_TRUE(terminal.waitFor(prompt)) << terminal.output();
    terminal.type(answer);
  }
  ASSERT_TRUE(terminal.waitFor("Password: ")) << terminal.output();
  // The prompt can appear before echo is off, so the interrupt waits for the mode itself to
  // change; only then is there something to restore.
  ASSERT_TRUE(testing::eventually([&] { return (terminal.mode().c_lflag & ECHO) == 0; }));
  terminal.type("\x03");
  // 130 is 128 plus 2, the number of SIGINT: the way a shell reports a command ended by the
  // interrupt.
  ASSERT_TRUE(terminal.waitFor("ended 130")) << terminal.output();
  termios mode = terminal.mode();
  // Line mode is checked along with echo, as the shell's next read depends on both being back.
  EXPECT_EQ(mode.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  // Enter completes the shell's read, whose status 0 becomes the exit status of the shell.
  terminal.type("\r");
  EXPECT_EQ(terminal.wait(), 0);
}

}  // namespace
}  // namespace vorn::cmd
