#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "managed/api.h"
#include "managed/health_wait.h"
#include "managed/names.h"
#include "managed/validate.h"

namespace vorn::managed {

// The outcome for one database.
struct Result {
  Spec spec;  // normalised
  Names names;
  bool created = false;  // this call created the database
  std::string envVar;    // the app's variable for the URL
  std::string envValue;  // "secret:<URL key>"

  bool operator==(const Result&) const = default;
};

// Takes one finished progress line ("Database shop-db exists.\n").
using Printer = std::function<void(const std::string& text)>;
// Gives a new password; throws when it cannot.
using PasswordGenerator = std::function<std::string()>;

inline constexpr Duration kDefaultPollInterval = std::chrono::seconds(2);
inline constexpr Duration kDefaultHealthTimeout = std::chrono::seconds(240);
// How long the removal of a half-made database may take, whatever happened
// to the caller's context.
inline constexpr Duration kCleanupTimeout = std::chrono::seconds(60);

// Makes sure every declared database of the app exists and runs: an existing
// one is left as it is (a stopped one is started and awaited), a missing one
// is created with its secrets, volume and deployment and awaited. A database
// whose creation fails is removed again, under a context of its own, and its
// error is thrown; databases handled before it stay. A zero interval or
// time-out takes the default; an empty printer prints nothing; an empty
// generator is generatePassword. No secret value reaches the printer.
std::vector<Result> provision(const Context& ctx, API& api, std::string_view projectID, std::string_view app,
                              const std::vector<Spec>& specs, Duration interval, Duration timeout,
                              const Printer& printer, const PasswordGenerator& generator,
                              const Timing& timing = Timing::real());

}  // namespace vorn::managed
