// handlerworkers.twofa: the catalogue of second-factor methods.
#include <array>

#include "interop/orm.hpp"
#include "interop/platform.hpp"

using namespace tarvo;

namespace {

constexpr std::array kColumns{
    orm::Column{.name = "twofa_id", .type = "Integer", .rule = orm::Rule::kPrimaryKey},
    orm::Column{.name = "service_name", .type = "String"},
    orm::Column{.name = "service_mask", .type = "Integer"},
    orm::Column{.name = "available", .type = "BOOLEAN"},
};

/// The methods that may be used, each as the tuple of its columns.
Value get_available_methods(const Value& self) {
  return orm::in_session_of(orm::new_manager(), [&](const Value& session) {
    Value methods = py::list();
    const Value catalogue = session.call("query", self.attr("TWOFAT"));
    for (const Value row : py::to_list(catalogue.call("filter_by", "available"_kw = true))) {
      methods.call("append", py::tuple({row.attr("twofa_id"), row.attr("service_name"),
                                        row.attr("service_mask"), row.attr("available")}));
    }
    return methods;
  });
}

}  // namespace

TARVO_MODULE(twofa) {
  py::import_from("sqlalchemy.orm", {"mapper"});
  py::import_from("sqlalchemy", {"Column", "Integer", "String", "Table", "MetaData", "BOOLEAN"});
  py::import_from("utilities.zrsessionmanager", {"ZrSessionManager"});
  py::import_from("utilities.zrconstants", {"ZrConstants"});

  const py::Class catalogue("TWOFA");
  const Value table = orm::define_table(catalogue, constant("ZR_TABLE_TWOFA"), kColumns);
  const Value record = orm::record_class("TWOFA.TWOFAT", kColumns).type();
  catalogue.type().set_attr("table_twofa", table);
  catalogue.type().set_attr("TWOFAT", record);
  py::global("mapper")(record, table);
  catalogue.method("get_available_methods", get_available_methods);
  catalogue.publish();
}
