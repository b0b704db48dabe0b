// exceptions.zrexceptions: the service's one application exception.
#include "interop/module.hpp"

using namespace tarvo;

TARVO_MODULE(zrexceptions) {
  const py::Class error("ZrException", py::global("Exception"));
  // Stores the argument as errormsg, the attribute that the login ladder reads to build its 500
  // answer.
  error.method(
      "__init__",
      [](const Value& self, const Value& message) { self.set_attr("errormsg", message); },
      py::param("errormsg"));
  error.publish();
}
