/*
 * Exercises send, which returns a whole Reply, and open, which returns a Response to read from
 * piece by piece. FakePlatform answers over plain HTTP and records what reached it, while
 * TlsServer covers HTTPS with a certificate that is not trusted until SSL_CERT_FILE names it.
 * Tests register the replies first, make the request, then compare the reply or the error text and
 * often the recorded requests. Those records show what was sent, and also that nothing was sent
 * when a request had to be refused.
 */
#include "http/http.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "base/error.h"
#include "support/cancel_when_blocked.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/test_certificate.h"

namespace vorn::http {
namespace {

using testing::FakePlatform;
using ::testing::HasSubstr;

// Gives the empty string when nothing was thrown, so a call that wrongly succeeds fails the
// comparison with its expected message.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(HttpTest, SendsMethodPathAndBodyAsGiven) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::vector<Header> headers;
    std::string contentLength;  // "" for absent
    std::string contentType;
  };
  // A POST without a body still announces a length of 0, while GET and DELETE send no
  // Content-Length at all. The lengths count bytes: {"a":1} is 7 and k=v is 3.
  std::vector<Case> cases = {
      {"GET", std::nullopt, {}, "", ""},
      {"DELETE", std::nullopt, {}, "", ""},
      {"POST", std::nullopt, {}, "0", ""},
      {"PATCH", std::string(R"({"a":1})"), {{"Content-Type", "application/json"}}, "7", "application/json"},
      {"PUT", std::string("k=v"), {{"Content-Type", "application/x-www-form-urlencoded"}}, "3",
       "application/x-www-form-urlencoded"},
  };
  // Must arrive byte for byte. A client that tidied the path would resolve "/%2F/../x%3F" to
  // "/x%3F", and one that decoded it would turn %2F into a separator and %3F into the start of a
  // query.
  const std::string path = "/api/v1/projects/a%20b/%2F/../x%3F?q=a+b%26";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    FakePlatform fake;
    fake.on(c.method, path).reply(200, "done");
    Reply reply = send(Context(), {c.method, fake.url() + path, c.headers, {}, c.body});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "done");
    auto request = fake.lastRequest(c.method, path);
    EXPECT_EQ(request.target, path);
    EXPECT_EQ(request.body, c.body.value_or(""));
    EXPECT_EQ(request.header("Content-Length"), c.contentLength);
    EXPECT_EQ(request.header("Content-Type"), c.contentType);
    // With an Expect header the client could hold the body back until the server sent an interim
    // reply.
    EXPECT_FALSE(request.hasHeader("Expect"));
  }
}

TEST(HttpTest, RefusesBadRequestsBeforeSending) {
  FakePlatform fake;
  struct Case {
    Request request;
    std::string error;
  };
  // A line break in a value would let it start a header of its own, so both header lists are
  // checked, the plain one and the one for credentials.
  std::vector<Case> cases = {
      {{"GET", fake.url() + "/x", {{"X-Vorn-Org", "org\r\nX-Evil: 1"}}}, "header X-Vorn-Org holds a line break"},
      {{"GET", fake.url() + "/x", {}, {{"Authorization", "Bearer a\nb"}}}, "header Authorization holds a line break"},
      {{"GET", fake.url() + "/x", {{"X-Tab", "a\tb"}}}, "another control character"},
      {{"GE T", fake.url() + "/x"}, "invalid method \"GE T\""},
      {{"GET", "ftp://127.0.0.1/x"}, "unsupported protocol scheme \"ftp\""},
      {{"GET", "/api/v1/projects"}, "parse \"/api/v1/projects\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_THAT(errorOf([&] { send(Context(), c.request); }), HasSubstr(c.error));
  }
  // The errors alone would not show when the refusal came; the empty record shows that no request
  // had gone out.
  EXPECT_TRUE(fake.requests().empty());
}

TEST(HttpTest, FollowsRedirectsAndKeepsCredentialsOnTheOrigin) {
  struct Case {
    int status;
    std::string method;
    std::string methodAfter;
    std::string bodyAfter;
  };
  // 301, 302 and 303 turn the request into a GET without a body, while 307 and 308 repeat the
  // method and the body. The last row shows that a GET loses its body on a 302 too.
  std::vector<Case> cases = {
      {301, "POST", "GET", ""},   {302, "PUT", "GET", ""},      {303, "POST", "GET", ""},
      {307, "POST", "POST", "{}"}, {308, "PATCH", "PATCH", "{}"}, {302, "GET", "GET", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    FakePlatform origin;
    // A second server on its own port is another origin. Each case makes two hops, first within
    // the origin and then away from it, so one run shows the credentials both kept and dropped.
    FakePlatform other;
    origin.on(c.method, "/start").reply({c.status, "", "", {{"Location", "/same"}}});
    origin.on(c.methodAfter, "/same").reply({c.status, "", "", {{"Location", other.url() + "/elsewhere"}}});
    other.on(c.methodAfter, "/elsewhere").reply(200, "arrived");

    Request request{c.method, origin.url() + "/start", {{"Content-Type", "application/json"}},
                    {{"Authorization", "Bearer secret"}}, std::string("{}")};
    Reply reply = send(Context(), request);
    EXPECT_EQ(reply.body, "arrived");

    auto same = origin.lastRequest(c.methodAfter, "/same");
    EXPECT_EQ(same.header("Authorization"), "Bearer secret");
    EXPECT_EQ(same.body, c.bodyAfter);
    auto elsewhere = other.lastRequest(c.methodAfter, "/elsewhere");
    EXPECT_FALSE(elsewhere.hasHeader("Authorization"));
    EXPECT_EQ(elsewhere.body, c.bodyAfter);
    // Content-Type follows the body and not the origin: it goes when the body goes, and crosses to
    // the other server when the body does.
    EXPECT_EQ(elsewhere.hasHeader("Content-Type"), !c.bodyAfter.empty());
  }
}

TEST(HttpTest, KeepsTheHeadersOfTheFinalReplyOnly) {
  FakePlatform fake;
  // This Retry-After of 1 must not show through in the final reply, whose own value is 30 once the
  // blanks are trimmed. The lookup in lower case shows that names match whatever their case.
  fake.on("GET", "/start").reply({302, "", "", {{"Location", "/busy"}, {"Retry-After", "1"}}});
  fake.on("GET", "/busy").reply({429, "slow down", "text/plain", {{"Retry-After", " 30 "}}});
  Reply reply = send(Context(), {"GET", fake.url() + "/start"});
  EXPECT_EQ(reply.status, 429);
  EXPECT_EQ(reply.header("retry-after"), "30");
  EXPECT_EQ(reply.header("Content-Type"), "text/plain");
  EXPECT_EQ(reply.header("Location"), "");
}

TEST(HttpTest, StopsAfterTenRedirects) {
  FakePlatform fake;
  fake.on("GET", "/loop").reply({302, "", "", {{"Location", "/loop"}}});
  EXPECT_EQ(errorOf([&] { send(Context(), {"GET", fake.url() + "/loop"}); }), "stopped after 10 redirects");
  // The first request counts: it and nine followed redirects make ten, and the tenth reply's
  // redirect is refused without being sent.
  EXPECT_EQ(fake.requests().size(), 10u);
}

// Sets the variable for the length of a scope and leaves it unset afterwards. Only the pointer to
// the name is kept, so the name must outlive the object, as a literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// A TLS server on 127.0.0.1 with a certificate that only SSL_CERT_FILE trusts.
class TlsServer {
 public:
  TlsServer() : server_(cert_.certFile().c_str(), cert_.keyFile().c_str()) {
    // Binding comes before the thread starts, so port_ is settled by the time url() can be called
    // and is never written while the server runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    if (!testing::eventually([this] { return server_.is_running(); })) {
      throw std::runtime_error("TLS server did not start");
    }
  }
  ~TlsServer() {
    // stop() makes listen_after_bind return and so lets the thread end; joining first would wait
    // for ever.
    server_.stop();
    thread_.join();
  }
  httplib::SSLServer& server() { return server_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::string& certFile() const { return cert_.certFile(); }

 private:
  // Declared before server_, because members are built in this order and the server's constructor
  // reads the certificate and key files.
  testing::TestCertificate cert_;
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpTest, TrustsTheCertificateFileOfTheEnvironment) {
  TlsServer tls;
  tls.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });

  // Fails first without the variable, so the success below can only be due to it. It also shows
  // that the setting is not fixed by the first request of the process.
  EXPECT_THAT(errorOf([&] { send(Context(), {"GET", tls.url() + "/ok"}); }), HasSubstr("certificate"));

  ScopedEnv trust("SSL_CERT_FILE", tls.certFile());
  EXPECT_EQ(send(Context(), {"GET", tls.url() + "/ok"}).body, "secure");
}

TEST(HttpTest, RefusesARedirectFromHttpsToHttp) {
  FakePlatform plain;
  // The route answers 200 so that a redirect wrongly followed would succeed and leave a trace in
  // requests().
  plain.on("GET", "/downgraded").reply(200, "").optional();
  TlsServer tls;
  std::string target = plain.url() + "/downgraded";
  tls.server().Get("/start", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target, 302); });
  ScopedEnv trust("SSL_CERT_FILE", tls.certFile());

  EXPECT_EQ(errorOf([&] { send(Context(), {"GET", tls.url() + "/start", {}, {{"Authorization", "Bearer s"}}}); }),
            "refused a redirect from https to http");
  EXPECT_TRUE(plain.requests().empty());
}

TEST(HttpTest, StreamsTheBodyAsItComes) {
  FakePlatform fake;
  auto& stream = fake.on("GET", "/logs").stream();
  Response response = open(Context(), {"GET", fake.url() + "/logs"});
  EXPECT_EQ(response.status(), 200);

  char buffer[64];
  stream.write("first\n");
  // The reply is still unfinished here, so a client that waited for the whole body would never
  // return from this read.
  size_t n = response.read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "first\n");
  stream.write("second\n");
  stream.finish();
  // Gives only what the earlier read has not taken.
  EXPECT_EQ(response.readAll(), "second\n");
}

TEST(HttpTest, EndsAReadWhenTheContextEnds) {
  struct Case {
    std::string name;
    std::function<Context(Context)> derive;
    Limits limits;
    std::string error;
  };
  std::vector<Case> cases = {
      {"cancel", [](Context c) { return c.withCancel(); }, {}, "context canceled"},
      {"deadline", [](Context c) { return c.withTimeout(std::chrono::milliseconds(200)); }, {},
       "context deadline exceeded"},
      {"limit", [](Context c) { return c; }, {std::chrono::milliseconds(300)}, "timed out after 300ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    auto& stream = fake.on("GET", "/logs").stream();
    Context ctx = c.derive(Context());
    // Opened before the canceller exists, so that the cancellation ends the read and not the
    // opening.
    Response response = open(ctx, {"GET", fake.url() + "/logs"}, c.limits);
    // One line and then silence: the stream is never finished, so readAll can end only through the
    // context or the limit.
    stream.write("line\n");
    std::optional<testing::CancelWhenBlocked> canceller;
    // The other two cases end by the clock and need no second party.
    if (c.name == "cancel") canceller.emplace(ctx);
    EXPECT_EQ(errorOf([&] { response.readAll(); }), c.error);
    if (canceller) {
      EXPECT_TRUE(canceller->cancelledWhileBlocked()) << "cancelled before the read waited";
    }
  }
}

TEST(HttpTest, ReportsAConnectionFailure) {
  std::string url;
  {
    // The server is gone when this block ends, so its address no longer has a listener.
    FakePlatform gone;
    url = gone.url();
  }
  // The missing first letter lets the check match both "Connect" and "connect".
  EXPECT_THAT(errorOf([&] { send(Context(), {"GET", url + "/x"}); }), HasSubstr("onnect"));
}

}  // namespace
}  // namespace vorn::http
