#pragma once

// The typed request helpers of Client, for the files that define its
// operations.

#include <fmt/format.h>

#include "base/error.h"
#include "base/json.h"
#include "base/json_mapping.h"
#include "client/client.h"
#include "client/time_json.h"

namespace vorn::client {

// A request body: a record in field order, a key list (a json::Document,
// whose keys are written in alphabetical order), prepared JSON output, or a
// function that makes one of those when the body is encoded.
template <class Body>
std::string encodeBody(const Body& body) {
  if constexpr (std::is_invocable_v<const Body&>) {
    return encodeBody(body());
  } else if constexpr (std::is_same_v<Body, json::Document>) {
    try {
      return body.dump();
    } catch (const nlohmann::json::exception& e) {
      throw Error(json::describe(e));
    }
  } else if constexpr (std::is_same_v<Body, json::Output>) {
    return json::dump(body);
  } else {
    return json::encode(body);
  }
}

template <class Result>
Result decodeReply(const std::string& reply) {
  return withStep("decode response", [&] { return json::decode<Result>(reply); });
}

template <class Result>
Result Client::get(const Context& ctx, const std::string& path) {
  return decodeReply<Result>(exchange(ctx, Signing::signedIn, "GET", path, {}));
}

template <class Result, class Body>
Result Client::send(const Context& ctx, std::string_view method, const std::string& path, const Body& body) {
  return decodeReply<Result>(exchange(ctx, Signing::signedIn, method, path, [&] { return encodeBody(body); }));
}

template <class Result>
Result Client::sendEmpty(const Context& ctx, std::string_view method, const std::string& path) {
  return decodeReply<Result>(exchange(ctx, Signing::signedIn, method, path, {}));
}

template <class Body>
void Client::sendOnly(const Context& ctx, std::string_view method, const std::string& path, const Body& body) {
  exchange(ctx, Signing::signedIn, method, path, [&] { return encodeBody(body); });
}

template <class Result>
Result Client::getUnder(const Context& ctx, const std::string& path, std::string_view key) {
  std::string reply = exchange(ctx, Signing::signedIn, "GET", path, {});
  return withStep("decode response", [&] { return json::decodeMember<Result>(reply, key); });
}

// A list reply that the API may send as null, turned into an empty list.
template <class T>
List<T> emptyWhenNull(List<T> list) {
  list.setPresent();
  return list;
}

}  // namespace vorn::client
