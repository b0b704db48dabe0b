// An extension module's frame: its entry point, namespace, imports, functions and classes.
//
// Each extension links its own copy of interop, so "the module" is always the calling code's own.
// Should a host drop it from sys.modules and import it anew, the newest import is the module.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "interop/value.hpp"

/// Opens the body of the extension module `name`; it runs once, on import.
///
/// Unlike NB_MODULE it lets an error of the body reach the importer unchanged.
#define TARVO_MODULE(name)                                            \
  namespace {                                                         \
  struct ThisModule {                                                 \
    static void define();                                             \
  };                                                                  \
  }                                                                   \
  extern "C" NB_EXPORT PyObject* PyInit_##name() {                    \
    return ::tarvo::py::module_definition(#name, ThisModule::define); \
  }                                                                   \
  void ThisModule::define()

namespace tarvo::py {

PyObject* module_definition(const char* name, void (*body)());

// The namespace

/// A module-level or built-in name, or a dotted path that starts at one.
///
/// It is looked up on every use, so a host can rebind it.
Value global(std::string_view path);
void set_global(const Value& name, const Value& value);

/// A callable in the module's namespace, named once and looked up when called.
struct Global {
  template <class... Args>
  Value operator()(Args&&... args) const {
    return global(path)(std::forward<Args>(args)...);
  }

  std::string_view path;
};

// Imports

/// The module of that dotted name. Binds nothing.
Value load(const char* module);
/// A name or submodule of a module. Binds nothing.
Value load(const char* module, const char* name);

/// `import module`
void import_module(const char* module);
/// `from module import names`
void import_from(const char* module, std::initializer_list<const char*> names);
/// `from module import *`
void import_all(const char* module);

// Functions. Every parameter takes any object, None included.

inline nb::arg positional_only() { return nb::arg().none(); }
inline nb::arg param(const char* name) { return nb::arg(name).none(); }
inline nb::arg_v param(const char* name, const Value& fallback) { return param(name) = fallback; }

/// An empty stand-in for the module or for its class `qualified_name`, to define a function in.
///
/// nanobind takes a function's qualified name from its scope, but aborts the process if the
/// scope already holds or inherits that name.
nb::handle naming_scope(const char* qualified_name = nullptr);

template <class Function, class... Params>
void def(const char* name, Function function, const Params&... params) {
  set_global(name, nb::handle(nb::cpp_function(function, nb::scope(naming_scope()), nb::name(name),
                                               params...)));
}

// Classes

/// An ordinary Python class of this module, made by its base's metaclass.
class Class {
 public:
  explicit Class(const char* qualified_name, const Value& base = global("object"),
                 const Value& members = dict());

  const Value& type() const { return type_; }
  /// Binds the class at module level.
  void publish() const;

  /// `function` takes the instance first; `params` describe the rest.
  template <class Function, class... Params>
  void method(const char* name, Function function, const Params&... params) const {
    define(name, std::move(function), nb::is_method(), params...);
  }
  template <class Function, class... Params>
  void class_method(const char* name, Function function, const Params&... params) const {
    define(name, function, param("cls"), params...);
    decorate(name, global("classmethod"));
  }
  template <class Function, class... Params>
  void static_method(const char* name, Function function, const Params&... params) const {
    define(name, function, params...);
    decorate(name, global("staticmethod"));
  }
  /// A method wrapped in Tornado's `gen.coroutine`.
  template <class Function, class... Params>
  void coroutine(const char* name, Function function, const Params&... params) const {
    method(name, function, params...);
    decorate(name, global("gen.coroutine"));
  }

 private:
  template <class Function, class... Extras>
  void define(const char* name, Function function, const Extras&... extras) const {
    type_.set_attr(name, nb::handle(nb::cpp_function(std::move(function),
                                                     nb::scope(naming_scope(qualified_name_)),
                                                     nb::name(name), extras...)));
  }
  void decorate(const char* name, const Value& decorator) const;

  const char* qualified_name_;
  Value type_;
};

}  // namespace tarvo::py
