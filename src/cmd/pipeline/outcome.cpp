/*
 * Words the result of a deploy for the user: a failed request becomes an error with the command
 * that helps, and a staged version gets its follow-up commands.
 */
#include "cmd/pipeline/outcome.h"

#include <exception>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/errors.h"

namespace vorn::cmd {

// Needs an exception in flight, since the bare throw below would otherwise end the program.
void deploymentError(std::string_view projectName) {
  auto failure = captureError(std::current_exception());
  if (findError<client::DomainVerificationError>(*failure) != nullptr) throw;
  const std::string& message = failure->message();
  // The search runs on a lower-cased copy, while the user sees the message in its original case.
  // "vm cap" is tried first, so a message that also mentions a balance gets the advice about
  // deployments.
  std::string lower = text::toLowerAscii(message);
  if (lower.find("vm cap") != std::string::npos) {
    throw Error(fmt::format("{}; stop or delete an existing deployment first with: vornctl deployments list "
                            "--project {}",
                            message, text::visible(projectName)));
  }
  if (lower.find("balance") != std::string::npos) {
    throw Error(fmt::format("{}; check your balance with: vornctl balance, then: vornctl balance topup <amount>",
                            message));
  }
  throw wrapCurrent("create deployment");
}

void printStaged(std::ostream& out, std::string_view app, std::string_view projectName, std::string_view nextURL) {
  out << fmt::format("Staged {} beside production. Production is unchanged.\n", text::quoted(app));
  // Without an address the line is left out; the promote and discard commands still follow.
  if (!nextURL.empty()) out << fmt::format("Try it:    {}\n", text::visible(nextURL));
  out << fmt::format("Go live:   vornctl deployments promote {} --project {}\n", text::visible(app),
                     text::visible(projectName));
  out << fmt::format("Throw away: vornctl deployments discard {} --project {}\n", text::visible(app),
                     text::visible(projectName));
  out << "It shares production's database and secrets; undecided after 24 h, it is discarded.\n";
}

}  // namespace vorn::cmd
