#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "base/context.h"
#include "mcp/remembered_answers.h"

namespace vorn::mcp {

// The organisation of the projects a bearer token reaches, as their records
// carry it: empty when none of them names one; none when the listing failed,
// which says nothing of the token.
using OrgOfProjects = std::function<std::optional<std::string>(const Context& ctx, const std::string& token)>;

// Who pays for the bodies of the tokens the platform accepts as scoped to
// projects, naming no organisation for them: the organisation of their
// projects, looked up apart while the requests go on without it. A look-up
// runs on a thread of its own within `timeout`, one at a time for each
// token, and none is started when no thread can be had now, a later request
// asking again. What one found is remembered for a while (see
// RememberedAnswers); a failed one is not. Thread-safe.
class ProjectOwners {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs the work on a thread of its own; false when it cannot now.
  using Start = std::function<bool(std::function<void()>)>;
  // The time by which what was found expires.
  using Now = std::function<Clock::time_point()>;

  struct Rules {
    Clock::duration remembered = std::chrono::seconds(60);
    Clock::duration timeout = std::chrono::seconds(10);
    size_t mostRemembered = 4096;
  };

  // Look-ups run under contexts derived from `lookups`; an empty `lookup`
  // finds nothing.
  ProjectOwners(OrgOfProjects lookup, Start start, Context lookups, Now now, Rules rules);
  ProjectOwners(const ProjectOwners&) = delete;
  ProjectOwners& operator=(const ProjectOwners&) = delete;

  // The organisation that pays for the token, once a look-up has found it:
  // its ID, or empty when its projects name none. None until then, starting
  // a look-up unless one runs for the token already.
  std::optional<std::string> find(const std::string& token);

 private:
  // Never throws: it runs on a thread of its own.
  void lookUp(const std::string& token, const std::string& digest, Clock::time_point asked) noexcept;

  OrgOfProjects lookup_;
  Start start_;
  Context lookups_;
  Now now_;
  Rules rules_;
  std::mutex mutex_;
  RememberedAnswers found_;                // accepted verdicts naming the organisation found
  std::unordered_set<std::string> looking_;  // digests of the tokens being looked up
};

}  // namespace vorn::mcp
