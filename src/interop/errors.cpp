#include "interop/errors.hpp"

#include <frameobject.h>

#include <new>

namespace tarvo::py {
namespace {

/// An empty frame that stands for a place in the C++ source; invalid when it cannot be made.
nb::object frame_at(const std::source_location& where) {
  const nb::error_scope keep_pending_error;
  PyCodeObject* code = PyCode_NewEmpty(where.file_name(), "<c++>", static_cast<int>(where.line()));
  if (code == nullptr) return {};
  const nb::object owner = nb::steal(reinterpret_cast<PyObject*>(code));
  return nb::steal(reinterpret_cast<PyObject*>(
      PyFrame_New(PyThreadState_Get(), code, nb::dict().ptr(), nullptr)));
}

/// Takes the pending error as an exception object that carries its own trace.
Value take_pending_error() {
  PyObject* type = nullptr;
  PyObject* error = nullptr;
  PyObject* trace = nullptr;
  PyErr_Fetch(&type, &error, &trace);
  PyErr_NormalizeException(&type, &error, &trace);
  if (trace != nullptr) PyException_SetTraceback(error, trace);
  Py_XDECREF(type);
  Py_XDECREF(trace);
  return nb::handle(nb::steal(error));
}

/// In the innermost generator or coroutine only. PyErr_GetExcInfo also sees the errors of its
/// callers, and putting one of those back would leave it stuck to the generator.
bool is_handling_an_error() {
  const PyObject* error = PyThreadState_Get()->exc_info->exc_value;
  return error != nullptr && error != Py_None;
}

PyObject* new_reference(const Value& value) { return nb::borrow(value.ptr()).release().ptr(); }

}  // namespace

void raise(const Value& error) {
  PyErr_SetObject(PyExceptionInstance_Class(error.ptr()), error.ptr());
  throw nb::python_error();
}

void raise(PyObject* type, const Value& message) { raise(Value::borrow(type)(message)); }

void restore_pending_error() noexcept {
  try {
    throw;
  } catch (nb::python_error& error) {
    error.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  }
}

Caught::Caught(std::source_location where) {
  restore_pending_error();
  if (const nb::object frame = frame_at(where); frame.is_valid()) {
    PyTraceBack_Here(reinterpret_cast<PyFrameObject*>(frame.ptr()));
  }
  error_ = take_pending_error();
  if (is_handling_an_error()) PyErr_GetExcInfo(&outer_type_, &outer_error_, &outer_trace_);
  PyErr_SetExcInfo(new_reference(type()), new_reference(error_),
                   PyException_GetTraceback(error_.ptr()));
}

Caught::~Caught() { PyErr_SetExcInfo(outer_type_, outer_error_, outer_trace_); }

Value Caught::type() const { return Value::borrow(PyExceptionInstance_Class(error_.ptr())); }

Value Caught::trace() const { return error_.attr("__traceback__"); }

void Caught::rethrow() const {
  PyErr_Restore(new_reference(type()), new_reference(error_),
                PyException_GetTraceback(error_.ptr()));
  throw nb::python_error();
}

}  // namespace tarvo::py
