/*
 * Turns a caught exception into the program's own error or its text. Both paths rethrow the
 * exception to learn its type and share one function for the wording. The wrapping functions take
 * the exception being handled, so they must be called inside a catch block: elsewhere there is
 * none to rethrow.
 */
#include "base/error.h"

#include <filesystem>
#include <new>

#include <fmt/format.h>

#include "base/display.h"
#include "base/json.h"

namespace vorn {

namespace {

// A library's exception in the program's words: without the library's tag
// in front of its text, and made visible, since it may quote what the
// library read.
std::string describe(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->message();
  if (const auto* jsonError = dynamic_cast<const nlohmann::json::exception*>(&e)) return json::describe(*jsonError);
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  std::string_view text = e.what();
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&e) != nullptr) {
    constexpr std::string_view tag = "filesystem error: ";
    if (text.substr(0, tag.size()) == tag) text.remove_prefix(tag.size());
  }
  return text::visible(text);
}

}  // namespace

std::shared_ptr<const Error> captureError(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const Error& e) {
    // This handler must precede the one for std::exception, which would also match and reduce a
    // typed error to a plain one, losing its type and its chain of causes.
    return e.clone();
  } catch (const std::exception& e) {
    return std::make_shared<Error>(describe(e));
  } catch (...) {
    return std::make_shared<Error>("unknown error");
  }
}

std::string errorText(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return describe(e);
  } catch (...) {
    return "unknown error";
  }
}

Error wrapCurrent(std::string_view step) {
  auto cause = captureError(std::current_exception());
  // The cause is copied, not moved: its message is read in the same call, and arguments have no
  // fixed order.
  return Error(fmt::format("{}: {}", step, cause->message()), cause);
}

Error wrapCurrentAs(std::string message) {
  return Error(std::move(message), captureError(std::current_exception()));
}

ExitCodeError::ExitCodeError(int code) : TypedError(fmt::format("exit status {}", code)), code_(code) {}

}  // namespace vorn
