#pragma once
// The outcome of an operation that can fail: its value, or the errno and a message
// captured at the failure itself, so that no "last error" is read too late and no
// count doubles as an error code. A failure may carry a partial value too: a send
// that took part of a run before the link refused the rest reports the bytes it
// took, and an open reports how far it got.
#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace ondrel {

template <typename T>
class [[nodiscard]] Result {
 public:
  // Success with a default value (a count of 0, an empty text).
  Result() = default;
  // Success with value.
  Result(T value) : m_value(std::move(value)) {}  // NOLINT: a value converts to its success

  // A failure: error is the errno captured right after the failing call (0 when no
  // system call failed), message says what failed in words, partial is what was
  // done before it.
  static Result Failure(int error, std::string message = {}, T partial = T{}) {
    Result result(std::move(partial));
    result.m_failed = true;
    result.m_error = error;
    result.m_message = std::move(message);
    return result;
  }
  // A message given as a literal is made into a string only inside, after errno was
  // read: no allocation can come between the failing call and the reading of errno.
  static Result Failure(int error, const char* message) { return Failure(error, std::string(message)); }
  // The same failure for another value type (the partial value starts afresh).
  template <typename U>
  static Result FailureOf(const Result<U>& other) {
    return Failure(other.error(), other.message());
  }

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }

  // The value; for a failure, the partial value.
  const T& value() const& { return m_value; }
  T& value() & { return m_value; }
  T&& value() && { return std::move(m_value); }

  // errno captured at the failure; 0 on success.
  int error() const { return m_error; }
  // What failed, in words; empty on success.
  const std::string& message() const { return m_message; }

 private:
  T m_value{};
  int m_error = 0;
  std::string m_message;
  bool m_failed = false;
};

// An operation that gives back nothing but whether it worked.
using Status = Result<std::monostate>;
// A read or write: the bytes it took (on failure, those it took before it failed).
using ByteCount = Result<size_t>;

}  // namespace ondrel
