#include "interop/module.hpp"

#include <array>
#include <string>

#include "interop/errors.hpp"

// nanobind starts its runtime from NB_MODULE alone. This empty module lends that start to ours.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the macro's signature
NB_MODULE(tarvo_runtime, module) {
  static_cast<void>(module);
  // Mapped classes outlive the modules in SQLAlchemy's registries; that is no leak to report.
  nanobind::set_leak_warnings(false);
}

namespace tarvo::py {
namespace {

// A raw reference that is never dropped: a destructor would run after the interpreter has gone.
PyObject* this_module = nullptr;
void (*module_body)() = nullptr;

Value module_namespace() { return Value::borrow(PyModule_GetDict(this_module)); }

int execute(PyObject* module) {
  auto* runtime = reinterpret_cast<PyModuleDef*>(PyInit_tarvo_runtime());
  if (PyModule_ExecDef(module, runtime) < 0) return -1;
  PyObject* earlier = std::exchange(this_module, module);
  try {
    module_body();
  } catch (const std::exception&) {
    this_module = earlier;
    restore_pending_error();
    return -1;
  }
  Py_INCREF(module);
  return 0;
}

Value lookup(const Value& name) {
  for (PyObject* names : {PyModule_GetDict(this_module), PyEval_GetBuiltins()}) {
    if (PyObject* found = PyDict_GetItem(names, name.ptr())) return Value::borrow(found);
  }
  raise(PyExc_NameError, "name '" + name + "' is not defined");
}

/// Removes the first name of a dotted path and returns it.
std::string_view take_name(std::string_view& path) {
  const std::string_view name = path.substr(0, path.find('.'));
  path.remove_prefix(std::min(path.size(), name.size() + 1));
  return name;
}

Value import_with(const char* module, const Value& names) {
  return Value::from(PyImport_ImportModuleLevel, module, nullptr, nullptr, names.ptr(), 0);
}

Value make_class(std::string_view qualified_name, const Value& base, const Value& members) {
  members.set("__module__", global("__name__"));
  members.set("__qualname__", qualified_name);
  const std::string_view name = qualified_name.substr(qualified_name.rfind('.') + 1);
  return global("type")(base)(name, tuple({base}), members);
}

}  // namespace

PyObject* module_definition(const char* name, void (*body)()) {
  static std::array<PyModuleDef_Slot, 2> slots{
      PyModuleDef_Slot{.slot = Py_mod_exec, .value = reinterpret_cast<void*>(execute)}};
  static PyModuleDef definition = {
      .m_base = PyModuleDef_HEAD_INIT,
      .m_name = name,
      .m_doc = nullptr,
      .m_size = 0,
      .m_methods = nullptr,
      .m_slots = slots.data(),
      .m_traverse = nullptr,
      .m_clear = nullptr,
      .m_free = nullptr,
  };
  module_body = body;
  return PyModuleDef_Init(&definition);
}

Value global(std::string_view path) {
  Value found = lookup(take_name(path));
  while (!path.empty()) found = found.attr(take_name(path));
  return found;
}

void set_global(const Value& name, const Value& value) { module_namespace().set(name, value); }

Value load(const char* module) { return Value::from(PyImport_ImportModule, module); }

Value load(const char* module, const char* name) {
  const Value source = import_with(module, tuple({name}));
  return try_except(
      Value::borrow(PyExc_AttributeError), [&] { return source.attr(name); },
      [&](const Value&) -> Value {
        raise(PyExc_ImportError,
              std::string("cannot import name '") + name + "' from '" + module + "'");
      });
}

void import_module(const char* module) {
  std::string_view path = module;
  set_global(take_name(path), import_with(module, none()));
}

void import_from(const char* module, std::initializer_list<const char*> names) {
  for (const char* name : names) set_global(name, load(module, name));
}

void import_all(const char* module) {
  const Value source = load(module);
  const Value listed = global("getattr")(source, "__all__", none());
  for (const Value name : to_list(listed.is_none() ? source.attr("__dict__") : listed)) {
    if (listed.is_none() && name.call("startswith", "_")) continue;
    set_global(name, source.attr(name.utf8()));
  }
}

nb::handle naming_scope(const char* qualified_name) {
  const Value scope = qualified_name != nullptr
                          ? make_class(qualified_name, global("object"), dict())
                          : Value::from(PyModule_NewObject, global("__name__").ptr());
  // A function points at its scope without owning it.
  return nb::borrow(scope.ptr()).release();
}

Class::Class(const char* qualified_name, const Value& base, const Value& members)
    : qualified_name_(qualified_name), type_(make_class(qualified_name, base, members)) {}

void Class::publish() const { set_global(qualified_name_, type_); }

void Class::decorate(const char* name, const Value& decorator) const {
  type_.set_attr(name, decorator(type_.attr(name)));
}

}  // namespace tarvo::py
