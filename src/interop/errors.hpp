// Python's `raise`, `try` and `with`, for C++ callables.
#pragma once

#include <exception>
#include <source_location>
#include <type_traits>

#include "interop/value.hpp"

namespace tarvo::py {

[[noreturn]] void raise(const Value& error);
[[noreturn]] void raise(PyObject* type, const Value& message);

/// The exception in flight, of whichever language, as a Python error.
///
/// While a Caught lives the interpreter counts its error as being handled, as it does inside an
/// `except` clause. Without that `logger.exception` has no trace to log. Make one only in a
/// `catch`.
class Caught {
 public:
  /// `where` is added to the trace, so that an error that met no Python frame has one too.
  explicit Caught(std::source_location where = std::source_location::current());
  Caught(const Caught&) = delete;
  Caught& operator=(const Caught&) = delete;
  ~Caught();

  const Value& error() const { return error_; }
  Value type() const;
  Value trace() const;

  /// Lets the error go on, unchanged.
  [[noreturn]] void rethrow() const;

 private:
  Value error_;
  PyObject* outer_type_ = nullptr;
  PyObject* outer_error_ = nullptr;
  PyObject* outer_trace_ = nullptr;
};

/// Runs `body`; an error of `kind` goes to `handler`, whose result then stands for the body's.
template <class Body, class Handler>
std::invoke_result_t<Body> try_except(
    const Value& kind, Body body, Handler handler,
    std::source_location where = std::source_location::current()) {
  try {
    return body();
  } catch (const std::exception&) {
    const Caught caught(where);
    if (!caught.error().is_instance(kind)) caught.rethrow();
    return handler(caught.error());
  }
}

/// The same for every ordinary error. An interrupt or an exit request passes.
template <class Body, class Handler>
std::invoke_result_t<Body> try_except(
    Body body, Handler handler, std::source_location where = std::source_location::current()) {
  return try_except(Value::borrow(PyExc_Exception), std::move(body), std::move(handler), where);
}

/// Runs `body`, then `cleanup` whatever happened. Unlike a destructor, `cleanup` may throw.
template <class Body, class Cleanup>
Value try_finally(Body body, Cleanup cleanup) {
  Value result;
  try {
    result = body();
  } catch (const std::exception&) {
    const Caught caught;
    cleanup();
    caught.rethrow();
  }
  cleanup();
  return result;
}

/// Runs `body` on what entering `manager` returns, and gives the body's result or None.
///
/// This is no scope guard because leaving a block can fail (a commit), and that must be heard.
template <class Body>
Value with(const Value& manager, Body body,
           std::source_location where = std::source_location::current()) {
  const Value leave = manager.attr("__exit__");
  const Value entered = manager.call("__enter__");
  Value result;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body, const Value&>>) {
      body(entered);
    } else {
      result = body(entered);
    }
  } catch (const std::exception&) {
    const Caught caught(where);
    if (!leave(caught.type(), caught.error(), caught.trace())) caught.rethrow();
    return none();
  }
  leave(none(), none(), none());
  return result;
}

/// Makes the exception in flight the interpreter's pending error. Call it only in a `catch`.
void restore_pending_error() noexcept;

}  // namespace tarvo::py
