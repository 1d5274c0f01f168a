#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// A failed system call: which call, on what, and the errno it left. Also a refused request,
// with no call: what was asked in `target`, why not in `detail`.
struct Error {
  std::string call;    // "open", "write", "connect" ...; empty for a refused request
  std::string target;  // the path, device or host the call was about
  int code = 0;        // errno value, or 0 where `detail` says what went wrong
  std::string detail;  // a reason that no errno value names ("exited with status 2")

  // The system's text for the error, as perror prints it.
  std::string reason() const;
  // "TARGET: REASON", the form of the programs' messages.
  std::string message() const;
};

// Error for the call that just failed, from errno.
Error last_error(std::string call, std::string target);

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : value_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<Error>(value_); }

 private:
  std::variant<T, Error> value_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace platform
