// Sign-up, organisation and billing.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

SignupResponse Client::signup(const Context& ctx, const SignupRequest& request) {
  // Sign-up goes through exchange directly because it needs Signing::open, where the other direct
  // exchange calls use Signing::signedIn. The lambda holds the request by reference and builds the
  // body when called, and decodeReply then turns the returned text into the record.
  return decodeReply<SignupResponse>(
      exchange(ctx, Signing::open, "POST", apiPath("/signup"), [&] { return encodeBody(request); }));
}

Org Client::getOrg(const Context& ctx) { return get<Org>(ctx, apiPath("/orgs/me")); }

Org Client::createOrg(const Context& ctx, std::string_view name) {
  return send<Org>(ctx, "POST", apiPath("/orgs"), Document{{"name", std::string(name)}});
}

Balance Client::getBalance(const Context& ctx, std::string_view orgID) {
  return get<Balance>(ctx, apiPath("/orgs/{}/balance", {orgID}));
}

Ledger Client::getLedger(const Context& ctx, int64_t limit, int64_t offset) {
  Query query;
  if (limit > 0) query.add("limit", std::to_string(limit));
  if (offset > 0) query.add("offset", std::to_string(offset));
  // The path carries no organisation id, unlike getBalance, which is given one.
  return get<Ledger>(ctx, apiPath("/balance/ledger") + query.text());
}

Pricing Client::getPricing(const Context& ctx) { return get<Pricing>(ctx, apiPath("/pricing")); }

List<Payment> Client::listPayments(const Context& ctx) {
  return getUnder<List<Payment>>(ctx, apiPath("/payments"), "payments");
}

Checkout Client::createCheckout(const Context& ctx, std::string_view amountEUR) {
  // The amount stays text all the way into the JSON, so "12.50" is sent as a string and never
  // passes through a floating-point value that could change its digits.
  return send<Checkout>(ctx, "POST", apiPath("/payments/checkout"), Document{{"amount_eur", std::string(amountEUR)}});
}

BillingProfile Client::getBillingProfile(const Context& ctx) {
  return get<BillingProfile>(ctx, apiPath("/billing/profile"));
}

BillingProfile Client::putBillingProfile(const Context& ctx, const BillingProfile& profile) {
  // Sends the whole profile. To change one field, start from getBillingProfile, because address
  // fields left empty are still written as empty strings.
  return send<BillingProfile>(ctx, "PUT", apiPath("/billing/profile"), profile);
}

OrgLimits Client::updateOrgLimits(const Context& ctx, std::string_view orgID, const OrgLimitsChange& change) {
  // Starting from an object keeps the body valid JSON when no limit is set. Only limits with a
  // value are added: maxProjects of 5 alone gives {"max_projects": 5}. The tests below ask for
  // presence and not for a non-zero number, so a limit set to 0 is sent too.
  Document body = Document::object();
  if (change.maxProjects) body["max_projects"] = *change.maxProjects;
  if (change.vmCap) body["vm_cap"] = *change.vmCap;
  if (change.maxCpu) body["max_cpu"] = *change.maxCpu;
  if (change.maxMemoryMb) body["max_memory_mb"] = *change.maxMemoryMb;
  return send<OrgLimits>(ctx, "PATCH", apiPath("/orgs/{}/limits", {orgID}), body);
}

List<MyOrg> Client::listMyOrgs(const Context& ctx) { return getUnder<List<MyOrg>>(ctx, apiPath("/orgs/mine"), "orgs"); }

}  // namespace vorn::client
