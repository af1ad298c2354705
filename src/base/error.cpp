#include "base/error.h"

#include <fmt/format.h>

namespace vorn {

std::shared_ptr<const Error> captureError(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const Error& e) {
    return e.clone();
  } catch (const std::exception& e) {
    return std::make_shared<Error>(e.what());
  } catch (...) {
    return std::make_shared<Error>("unknown error");
  }
}

std::string errorText(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

Error wrapCurrent(std::string_view step) {
  auto cause = captureError(std::current_exception());
  return Error(fmt::format("{}: {}", step, cause->message()), cause);
}

Error wrapCurrentAs(std::string message) {
  return Error(std::move(message), captureError(std::current_exception()));
}

ExitCodeError::ExitCodeError(int code) : Error(fmt::format("exit status {}", code)), code_(code) {}

}  // namespace vorn
