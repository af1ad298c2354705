#include "client/client.h"

#include <iostream>

#include <fmt/format.h>

#include "auth/active_workspace.h"
#include "base/display.h"
#include "base/duration.h"
#include "base/error.h"
#include "client/request_path.h"
#include "client/time_json.h"

namespace vorn::client {

namespace {

// What an error reply may say; every key may be absent.
struct ErrorBody {
  std::string error;
  List<DomainChallenge> domainVerification;
  List<std::string> replicas;
  std::string approvalID;
  std::string action;
  Time expiresAt;

  static constexpr auto fields() {
    return std::tuple{field("error", &ErrorBody::error), field("domain_verification", &ErrorBody::domainVerification),
                      field("replicas", &ErrorBody::replicas), field("approval_id", &ErrorBody::approvalID),
                      field("action", &ErrorBody::action), field("expires_at", &ErrorBody::expiresAt)};
  }
};

// The error of a reply with status 400 or more; a body that is no JSON, or
// only partly fits, leaves the rest empty.
[[noreturn]] void throwReplyError(int status, const std::string& reply) {
  auto body = json::decodeLenient<ErrorBody>(reply);
  if (status == 428 && !body.approvalID.empty()) throw ApprovalRequiredError(body.approvalID, body.action, body.expiresAt);
  if (status == 409 && !body.replicas.empty()) throw ReplicaChoiceError(body.error, body.replicas);
  if (!body.domainVerification.empty()) throw DomainVerificationError(body.error, body.domainVerification);
  if (!body.error.empty()) throw HttpStatusError(status, text::visible(body.error));
  throw HttpStatusError(status, fmt::format("server returned HTTP {}", status));
}

// A renewed sign-in that could not be saved still serves this command; the
// stored one's refresh token is spent, so the next command cannot renew it.
void warnUnsaved(std::exception_ptr failure) {
  std::cerr << fmt::format("Warning: could not save the renewed sign-in ({}); this command goes on with it, but "
                           "renew the sign-in with 'vornctl login' before the next one\n",
                           errorText(failure))
            << std::flush;
}

// Stores what is left of a sign-in whose refresh token a refused renewal
// spent, or removes it when nothing is: never the spent refresh token.
// Whether the stored sign-in was replaced.
bool replaceSpent(const auth::HeldSignIn& stored, auth::PendingSave& save,
                  const std::optional<auth::Token>& successor) {
  try {
    if (successor) {
      save.commit(*successor);
    } else {
      stored.remove();
    }
    return true;
  } catch (...) {
    std::cerr << fmt::format("Warning: could not replace the stored sign-in, whose refresh token is now spent ({}); "
                             "run 'vornctl login' before the next command\n",
                             errorText(std::current_exception()))
              << std::flush;
    return false;
  }
}

// Advice after a renewal that may succeed later: when, if the server said.
std::string tryAgain(std::optional<std::chrono::seconds> retryAfter) {
  return retryAfter ? fmt::format("try again in {}", formatDuration(*retryAfter)) : "try again";
}

[[noreturn]] void throwOpenReplyError(int status, const std::string& reply) {
  auto body = json::decodeLenient<ErrorBody>(reply);
  if (!body.error.empty()) throw HttpStatusError(status, text::visible(body.error));
  throw HttpStatusError(status, fmt::format("server returned HTTP {}", status));
}

}  // namespace

Context approvalContext(const Context& ctx, std::string approvalID) { return ctx.withApproval(std::move(approvalID)); }

Client::Client(std::string baseURL, std::string_view authDomain, std::string_view clientID, auth::Token token)
    : Client(std::move(baseURL), auth::SignInServer::forDomain(authDomain, clientID), std::move(token)) {}

Client::Client(std::string baseURL, auth::SignInServer signIn, auth::Token token)
    : baseURL_(std::move(baseURL)), signIn_(std::move(signIn)), token_(std::move(token)) {}

void Client::setApproval(std::string approvalID) {
  std::lock_guard lock(settingsMutex_);
  approval_ = std::move(approvalID);
}

void Client::setOrg(std::string org) {
  std::lock_guard lock(settingsMutex_);
  org_ = std::move(org);
}

std::string Client::org() const {
  std::lock_guard lock(settingsMutex_);
  return org_;
}

void Client::setConnections(std::shared_ptr<http::KeptConnections> connections) {
  std::lock_guard lock(settingsMutex_);
  connections_ = std::move(connections);
}

std::shared_ptr<http::KeptConnections> Client::connections() const {
  std::lock_guard lock(settingsMutex_);
  return connections_;
}

auth::Token Client::token() const {
  std::lock_guard lock(tokenMutex_);
  return token_;
}

std::string Client::approvalFor(const Context& ctx) const {
  if (!ctx.approvalId().empty()) return ctx.approvalId();
  std::lock_guard lock(settingsMutex_);
  return approval_;
}

auth::Token Client::signInToRenew(const std::optional<auth::Token>& stored) const {
  if (!stored || spentSinceStored_.count(stored->refreshToken) > 0) return token_;
  return *stored;
}

void Client::storeOverSpent() {
  if (spentSinceStored_.empty()) return;
  try {
    // At once or not now: this request must not wait for another's renewal.
    std::optional<auth::HeldSignIn> stored = auth::HeldSignIn::ifFree(auth::activeWorkspace());
    if (!stored) return;
    std::optional<auth::Token> current = stored->current();
    if (current && spentSinceStored_.count(current->refreshToken) > 0) stored->save(token_);
    // Else another process stored a sign-in of its own, or the file is
    // damaged, which the next renewal mends.
    spentSinceStored_.clear();
  } catch (const Error&) {
    // Tried again at the next request; the failed save was warned of.
  }
}

std::string Client::accessToken(const Context& ctx) {
  // One request renews; the others wait here and then use its token.
  std::lock_guard lock(tokenMutex_);
  if (!token_.isExpired()) {
    storeOverSpent();
    return token_.accessToken;
  }
  // So do other processes on the same stored sign-in, whose refresh token the
  // platform may take only once: the one that waited for the file's lock
  // finds the renewed token in the file.
  auth::HeldSignIn stored =
      withStep("renew sign-in", [&] { return auth::HeldSignIn(ctx, auth::activeWorkspace()); });
  auth::Token current = signInToRenew(stored.current());
  if (!current.isExpired()) {
    token_ = std::move(current);
    return token_.accessToken;
  }
  // The refresh spends the stored refresh token: the new one's file and the
  // room it needs are made first.
  auth::PendingSave save = withStep("renew sign-in", [&] { return stored.beginSave(); });
  auth::Token renewed;
  try {
    renewed = auth::refresh(ctx, signIn_, current);
  } catch (const auth::ServerUnreachableError& e) {
    rethrowIfStopped(ctx);
    std::string_view what = e.answer() == auth::ServerUnreachableError::Answer::none ? "could not be reached"
                                                                                      : "answered with an error";
    throw wrapCurrentAs(fmt::format("token refresh failed ({}) — the sign-in server {}; {}", e.message(), what,
                                    tryAgain(e.retryAfter())));
  } catch (const auth::RateLimitedError& e) {
    throw wrapCurrentAs(fmt::format("token refresh failed ({}) — the sign-in server asked to slow down; {}",
                                    e.message(), tryAgain(e.retryAfter())));
  } catch (const auth::SpentRefreshTokenError& e) {
    spentSinceStored_.insert(current.refreshToken);
    bool replaced = replaceSpent(stored, save, e.successor());
    if (replaced) spentSinceStored_.clear();
    token_ = e.successor().value_or(auth::Token{token_.accessToken, "", {}, token_.tokenType});
    std::string_view next = replaced && e.successor()
                                ? "the sign-in was kept and will be renewed at the next command"
                                : "run 'vornctl login' again";
    throw wrapCurrentAs(fmt::format("token refresh failed ({}) — {}", e.message(), next));
  } catch (...) {
    rethrowIfStopped(ctx);
    throw wrapCurrentAs(fmt::format("token refresh failed ({}) — run 'vornctl login' again",
                                    errorText(std::current_exception())));
  }
  if (renewed.refreshToken != current.refreshToken) spentSinceStored_.insert(current.refreshToken);
  try {
    save.commit(renewed);
    spentSinceStored_.clear();
  } catch (...) {
    warnUnsaved(std::current_exception());
  }
  token_ = std::move(renewed);
  return token_.accessToken;
}

std::string Client::exchange(const Context& ctx, Signing signing, std::string_view method, const std::string& path,
                             const BodyEncoder& body) {
  http::Request request{std::string(method), baseURL_ + path};
  if (signing == Signing::signedIn) {
    request.credentials.push_back({"Authorization", "Bearer " + accessToken(ctx)});
    if (std::string org = this->org(); !org.empty()) request.credentials.push_back({"X-Vorn-Org", org});
    if (std::string approval = approvalFor(ctx); !approval.empty()) {
      request.credentials.push_back({"X-Vorn-Approval", approval});
    }
  }
  if (body) {
    request.body = withStep("marshal request body", body);
    request.headers.push_back({"Content-Type", "application/json"});
  }
  withStep("build request", [&] { http::checkRequest(request); });

  http::Limits limits{http::kRequestTimeout, connections()};
  http::Reply reply = withStep(fmt::format("request {} {}", method, path),
                               [&] { return http::send(ctx, std::move(request), limits); });
  if (reply.status >= 400) {
    if (signing == Signing::open) throwOpenReplyError(reply.status, reply.body);
    throwReplyError(reply.status, reply.body);
  }
  return std::move(reply.body);
}

void Client::sendNothing(const Context& ctx, std::string_view method, const std::string& path) {
  exchange(ctx, Signing::signedIn, method, path, {});
}

http::Response Client::streamLogs(const Context& ctx, std::string_view projectID, std::string_view app,
                                  LogStream stream) {
  std::string path = apiPath("/projects/{}/deployments/{}/logs", {projectID, app});
  if (stream == LogStream::follow) path += "?follow=true";
  http::Request request{"GET", baseURL_ + path};
  request.credentials.push_back({"Authorization", "Bearer " + accessToken(ctx)});
  if (std::string org = this->org(); !org.empty()) request.credentials.push_back({"X-Vorn-Org", org});
  http::checkRequest(request);

  http::Response response = http::open(ctx, std::move(request), {std::nullopt, connections()});
  if (response.status() != 200) {
    int status = response.status();
    response.close();
    throw Error(fmt::format("logs: status {}", status));
  }
  return response;
}

}  // namespace vorn::client
