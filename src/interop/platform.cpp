#include "interop/platform.hpp"

#include <cstdlib>

namespace tarvo {

void logger::create(const Value& factory) {
  py::set_global("logger", factory(py::global("__name__")));
}

Value constant(std::string_view name) { return py::global("ZrConstants").attr(name); }

Value property(std::string_view key) {
  return py::global("PropertiesManager")().call("get", py::global("zrp").attr(key));
}

Value user_type_index(std::string_view member) {
  return py::global("ZrUsertypeEnums").attr(member).attr("index");
}

Value environment(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? Value::from(PyUnicode_DecodeFSDefault, text) : py::none();
}

Value rooted(const char* path) {
  const Value root = environment("TARVO_ROOT");
  return root ? root.call("rstrip", "/") + path : Value(path);
}

Value read_text(const Value& path) {
  return py::with(py::global("open")(path, "r"),
                  [](const Value& file) { return file.call("read"); });
}

Value utc::seconds(const Value& count) { return py::global("timedelta")("seconds"_kw = count); }
Value utc::minutes(const Value& count) { return py::global("timedelta")("minutes"_kw = count); }
Value utc::hours(const Value& count) { return py::global("timedelta")("hours"_kw = count); }

}  // namespace tarvo
