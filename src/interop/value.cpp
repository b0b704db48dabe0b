#include "interop/value.hpp"

#include <unistd.h>

#include "interop/errors.hpp"

namespace tarvo::py {
namespace {

// JSON can carry lone surrogates; they must survive a trip through a C++ string.
constexpr const char* kKeepSurrogates = "surrogatepass";

/// The truth that a C API function gives; a negative number throws the pending error.
template <class Function, class... Args>
bool checked(Function function, Args... args) {
  const int status = enter_interpreter(function, args...);
  if (status < 0) throw nb::python_error();
  return status != 0;
}

bool compare(const Value& left, const Value& right, int operation) {
  return static_cast<bool>(Value::from(PyObject_RichCompare, left.ptr(), right.ptr(), operation));
}

}  // namespace

void park_thread() noexcept {
  for (;;) pause();
}

Value::Value(std::string_view text)
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): the size is passed
    : Value(from(PyUnicode_DecodeUTF8, text.data(), std::ssize(text), kKeepSurrogates)) {}

Value::operator bool() const { return checked(PyObject_IsTrue, ptr()); }

bool Value::is_instance(const Value& type) const {
  return checked(PyObject_IsInstance, ptr(), type.ptr());
}

std::string Value::utf8() const {
  if (!is_text())
    raise(PyExc_TypeError, std::string("expected str, not ") + Py_TYPE(ptr())->tp_name);
  const Value bytes = from(PyUnicode_AsEncodedString, ptr(), "utf-8", kKeepSurrogates);
  return {PyBytes_AsString(bytes.ptr()), length(bytes)};
}

Value Value::attr(std::string_view name) const {
  return from(PyObject_GetAttr, ptr(), Value(name).ptr());
}

void Value::set_attr(std::string_view name, const Value& value) const {
  checked(PyObject_SetAttr, ptr(), Value(name).ptr(), value.ptr());
}

Value Value::operator[](const Value& key) const { return from(PyObject_GetItem, ptr(), key.ptr()); }

void Value::set(const Value& key, const Value& value) const {
  checked(PyObject_SetItem, ptr(), key.ptr(), value.ptr());
}

bool Value::contains(const Value& key) const {
  return checked(PySequence_Contains, ptr(), key.ptr());
}

Value Value::get(const Value& key) const { return call("get", key); }

Value Value::get(const Value& key, const Value& fallback) const {
  return call("get", key, fallback);
}

Value Value::invoke(std::initializer_list<Argument> arguments) const {
  const Value positional = list();
  const Value keywords = dict();
  for (const auto& [value, keyword] : arguments) {
    if (keyword != nullptr) {
      keywords.set(keyword, value);
    } else {
      checked(PyList_Append, positional.ptr(), value.ptr());
    }
  }
  return apply(positional, keywords);
}

Value Value::apply(const Value& positional, const Value& keywords) const {
  return from(PyObject_Call, ptr(), from(PyList_AsTuple, positional.ptr()).ptr(), keywords.ptr());
}

bool operator==(const Value& left, const Value& right) { return compare(left, right, Py_EQ); }
bool operator<(const Value& left, const Value& right) { return compare(left, right, Py_LT); }
bool operator<=(const Value& left, const Value& right) { return compare(left, right, Py_LE); }
bool operator>(const Value& left, const Value& right) { return compare(left, right, Py_GT); }
bool operator>=(const Value& left, const Value& right) { return compare(left, right, Py_GE); }

Value operator+(const Value& left, const Value& right) {
  return Value::from(PyNumber_Add, left.ptr(), right.ptr());
}
Value operator-(const Value& left, const Value& right) {
  return Value::from(PyNumber_Subtract, left.ptr(), right.ptr());
}
Value operator*(const Value& left, const Value& right) {
  return Value::from(PyNumber_Multiply, left.ptr(), right.ptr());
}
Value operator/(const Value& left, const Value& right) {
  return Value::from(PyNumber_TrueDivide, left.ptr(), right.ptr());
}
Value operator&(const Value& left, const Value& right) {
  return Value::from(PyNumber_And, left.ptr(), right.ptr());
}

Value to_text(const Value& value) { return Value::from(PyObject_Str, value.ptr()); }
Value to_int(const Value& value) { return Value::from(PyNumber_Long, value.ptr()); }
Value to_float(const Value& value) { return Value::from(PyNumber_Float, value.ptr()); }
Value to_list(const Value& iterable) { return Value::from(PySequence_List, iterable.ptr()); }
std::size_t length(const Value& sized) { return nb::len(nb::handle(sized.ptr())); }

Value tuple(std::initializer_list<Value> items) {
  return Value::from(PyList_AsTuple, list(items).ptr());
}

Value list(std::initializer_list<Value> items) {
  Value result = Value::from(PyList_New, 0);
  for (const Value& item : items) checked(PyList_Append, result.ptr(), item.ptr());
  return result;
}

Value dict(std::initializer_list<std::pair<Value, Value>> items) {
  Value result = Value::from(PyDict_New);
  for (const auto& [key, value] : items) result.set(key, value);
  return result;
}

void unpack_into(const Value& iterable, std::span<Value> items) {
  std::size_t count = 0;
  for (const Value item : iterable) {
    if (++count > items.size()) break;
    items[count - 1] = item;
  }
  if (count == items.size()) return;
  const std::string problem = count > items.size() ? "too many" : "not enough";
  raise(PyExc_ValueError,
        problem + " values to unpack (expected " + std::to_string(items.size()) + ")");
}

}  // namespace tarvo::py
