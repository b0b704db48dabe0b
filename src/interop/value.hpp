// Value: an interpreter object that behaves in C++ as it does in Python.
#pragma once

#include <nanobind/nanobind.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarvo::py {

namespace nb = nanobind;

struct Argument;

[[noreturn]] void park_thread() noexcept;

/// Calls a function of the C API.
///
/// At exit the interpreter ends a daemon thread by unwinding its stack, and our destructors would
/// then run without the GIL. Nothing else unwinds out of C, so such a thread is parked here.
template <class Function, class... Args>
auto enter_interpreter(Function function, Args... args) noexcept {
  try {
    return function(args...);
  } catch (...) {
    park_thread();
  }
}

/// An owning reference to any object; None by default.
///
/// nanobind's own handles test as "not null", so `if (verdict)` would let False through. A Value
/// tests by Python's truth, compares by Python's equality and evaluates at once. Every operation
/// throws the interpreter's error when it fails.
class Value {
 public:
  Value() : object_(nb::none()) {}
  // NOLINTBEGIN(misc-explicit-constructor): C++ values are to pass as arguments just as they are
  Value(nb::handle object) : object_(nb::borrow(object)) {}
  Value(std::string_view text);
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const char* text) : Value(std::string_view(text)) {}
  Value(std::same_as<bool> auto truth) : object_(nb::bool_(truth)) {}
  Value(std::signed_integral auto number) : object_(nb::int_(number)) {}
  // NOLINTEND(misc-explicit-constructor)

  /// The new reference that a C API function gives; null throws the pending error.
  template <class... Params, class... Args>
  static Value from(PyObject* (*function)(Params...), Args... args) {
    nb::object result = nb::steal(enter_interpreter(function, args...));
    if (!result.is_valid()) throw nb::python_error();
    return Value(std::move(result));
  }
  static Value borrow(PyObject* object) { return nb::handle(object); }
  PyObject* ptr() const { return object_.ptr(); }

  explicit operator bool() const;
  bool is_none() const { return object_.is_none(); }
  bool is(const Value& other) const { return ptr() == other.ptr(); }
  bool is_instance(const Value& type) const;
  bool is_text() const { return PyUnicode_Check(ptr()) != 0; }

  /// The bytes of a text, NUL and lone surrogates included; anything else is a TypeError.
  std::string utf8() const;

  Value attr(std::string_view name) const;
  void set_attr(std::string_view name, const Value& value) const;

  Value operator[](const Value& key) const;
  void set(const Value& key, const Value& value) const;
  bool contains(const Value& key) const;
  /// The object's own `get`: one that is no mapping raises AttributeError.
  Value get(const Value& key) const;
  Value get(const Value& key, const Value& fallback) const;

  /// Calls the object. Keywords are written `"name"_kw = value`.
  template <class... Args>
  Value operator()(Args&&... args) const {
    return invoke({Argument(std::forward<Args>(args))...});
  }
  template <class... Args>
  Value call(std::string_view method, Args&&... args) const {
    return attr(method)(std::forward<Args>(args)...);
  }
  /// `object(*positional, **keywords)`, from a list and a dict.
  Value apply(const Value& positional, const Value& keywords) const;

  /// Yields handles; a loop names them `const Value item`.
  nb::iterator begin() const { return object_.begin(); }
  nb::iterator end() const { return object_.end(); }

 private:
  explicit Value(nb::object object) : object_(std::move(object)) {}
  Value invoke(std::initializer_list<Argument> arguments) const;

  nb::object object_;
};

bool operator==(const Value& left, const Value& right);
bool operator<(const Value& left, const Value& right);
bool operator<=(const Value& left, const Value& right);
bool operator>(const Value& left, const Value& right);
bool operator>=(const Value& left, const Value& right);
Value operator+(const Value& left, const Value& right);
Value operator-(const Value& left, const Value& right);
Value operator*(const Value& left, const Value& right);
Value operator/(const Value& left, const Value& right);
Value operator&(const Value& left, const Value& right);

inline Value none() { return {}; }
Value to_text(const Value& value);
Value to_int(const Value& value);
Value to_float(const Value& value);
Value to_list(const Value& iterable);
std::size_t length(const Value& sized);

Value tuple(std::initializer_list<Value> items);
Value list(std::initializer_list<Value> items = {});
Value dict(std::initializer_list<std::pair<Value, Value>> items = {});

void unpack_into(const Value& iterable, std::span<Value> items);

/// `a, b = iterable`: any other number of items is a ValueError.
template <std::size_t Count>
std::array<Value, Count> unpack(const Value& iterable) {
  std::array<Value, Count> items;
  unpack_into(iterable, items);
  return items;
}

/// One argument of a call: positional, or with its keyword.
struct Argument {
  explicit Argument(Value value, const char* keyword = nullptr)
      : value(std::move(value)), keyword(keyword) {}

  Value value;
  const char* keyword;
};

struct Keyword {
  // NOLINTNEXTLINE(misc-unconventional-assign-operator): spells a keyword argument
  Argument operator=(Value value) const { return Argument(std::move(value), name); }

  const char* name;
};

constexpr Keyword operator""_kw(const char* name, std::size_t /*size*/) { return {.name = name}; }

}  // namespace tarvo::py

namespace tarvo {
using py::Value;
using py::operator""_kw;
}  // namespace tarvo

/// Lets bound functions take and return Values.
template <>
struct nanobind::detail::type_caster<tarvo::py::Value> {
  NB_TYPE_CASTER(tarvo::py::Value, const_name("object"))

  bool from_python(handle source, uint8_t /*flags*/, cleanup_list* /*cleanup*/) noexcept {
    value = source;
    return true;
  }
  static handle from_cpp(const Value& source, rv_policy /*policy*/,
                         cleanup_list* /*cleanup*/) noexcept {
    return borrow(source.ptr()).release();
  }
};
