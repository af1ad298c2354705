#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

// The one error type of the program. An error may wrap a cause; its text is
// built once, when it is made, and the cause stays reachable so that callers
// can test the chain for a typed error (findError) through any wrapping.
class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::shared_ptr<const Error> cause)
      : message_(std::move(message)), cause_(std::move(cause)) {}
  ~Error() override = default;

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const std::shared_ptr<const Error>& cause() const noexcept { return cause_; }

  // A copy with the same dynamic type, so that a typed error keeps its type
  // when it becomes the cause of another error. Typed errors derive from
  // TypedError, which writes it for them.
  virtual std::shared_ptr<const Error> clone() const { return std::make_shared<Error>(*this); }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

// The base of a typed error, named after it: class MyError : public
// TypedError<MyError>. Its clone() copies the whole MyError. Only the error
// it names can construct it, so a base copied under another name does not
// compile.
template <class Derived>
class TypedError : public Error {
 public:
  std::shared_ptr<const Error> clone() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }

 private:
  friend Derived;
  explicit TypedError(std::string message) : Error(std::move(message)) {}
  TypedError(std::string message, std::shared_ptr<const Error> cause) : Error(std::move(message), std::move(cause)) {}
};

// Captures an exception as an Error cause: an Error keeps its dynamic type,
// any other exception becomes a plain Error with its text (errorText).
std::shared_ptr<const Error> captureError(std::exception_ptr exception);

// The text of an exception as the program shows it: a library's exception
// without the library's tag ("[json.exception…] ", "filesystem error: "),
// "unknown error" for one that is no std::exception. Every message made of
// a caught exception goes through here.
std::string errorText(std::exception_ptr exception);

// An Error "<step>: <cause>" wrapping the exception being handled.
Error wrapCurrent(std::string_view step);

// An Error whose whole text is given (it usually quotes the cause's text)
// and whose cause is the exception being handled.
Error wrapCurrentAs(std::string message);

// Runs f; an exception it throws is wrapped as "<step>: <cause>".
template <class F>
auto withStep(std::string_view step, F&& f) -> decltype(f()) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    throw wrapCurrent(step);
  }
}

// The first error of type T in the chain that starts at e, or null.
template <class T>
const T* findError(const Error& e) {
  for (const Error* current = &e; current != nullptr; current = current->cause().get()) {
    if (const T* found = dynamic_cast<const T*>(current)) return found;
  }
  return nullptr;
}

// Carries a remote command's non-zero exit status to the process exit status.
class ExitCodeError : public TypedError<ExitCodeError> {
 public:
  explicit ExitCodeError(int code);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace vorn
