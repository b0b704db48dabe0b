// handlerworkers.twofausercfg: the second-factor methods configured for each user.
#include <array>

#include "interop/orm.hpp"
#include "interop/platform.hpp"

using namespace tarvo;

namespace {

constexpr std::array kColumns{
    orm::Column{.name = "twofausercfg_id", .type = "Integer", .rule = orm::Rule::kPrimaryKey},
    orm::Column{.name = "user_id", .type = "Integer"},
    orm::Column{.name = "email", .type = "String"},
    orm::Column{.name = "phone", .type = "String"},
    orm::Column{.name = "twofa_id", .type = "String", .references = "twofa.TWOFA.TWOFAT.twofa_id"},
    orm::Column{.name = "method", .type = "String"},
    orm::Column{.name = "uuid", .type = "String"},
    orm::Column{.name = "qrc_provisioning_uri", .type = "String"},
    orm::Column{.name = "secret", .type = "String"},
};

/// The user's first authenticator-app row, or None.
Value find_authenticator(const Value& session, const Value& uuid) {
  const Value mask = py::global("ZrTWOFATypeEnums.ZR_GOOGLEAUTH.service_mask");
  const Value rows = orm::execute(session,
                                  "SELECT twofausercfg.email, twofa.service_mask"
                                  " FROM twofausercfg JOIN twofa"
                                  " ON twofa.twofa_id = twofausercfg.twofa_id"
                                  " AND twofa.service_mask = :mask"
                                  " WHERE twofausercfg.uuid = :uuid",
                                  py::dict({{"mask", mask}, {"uuid", py::to_text(uuid)}}));
  return py::global("next")(py::global("iter")(rows), py::none());
}

Value get_provisioning_uri(const Value& uuid) {
  return orm::in_session_of(orm::new_manager(), [&](const Value& session) {
    const Value row = find_authenticator(session, uuid);
    if (row.is_none()) py::raise(py::global("ZrException")(constant("ZR_MSG_INVALID_UP")));
    return py::global("QRC.get_qrc_provisioning_uri")(row.attr("email"), uuid,
                                                      row.attr("service_mask"));
  });
}

}  // namespace

TARVO_MODULE(twofausercfg) {
  py::import_from("sqlalchemy", {"Column", "Integer", "Table", "MetaData", "String", "ForeignKey"});
  py::import_from("sqlalchemy.orm", {"mapper"});
  py::import_from("enums.zrtwofatypeenums", {"ZrTWOFATypeEnums"});
  py::import_from("exceptions.zrexceptions", {"ZrException"});
  py::import_from("handlerworkers", {"twofa"});
  py::set_global("QRC", py::load("factorapps.authapp"));
  py::import_from("utilities.zrconstants", {"ZrConstants"});
  py::import_from("utilities.zrsessionmanager", {"ZrSessionManager"});

  const py::Class holder("ZrTWOFAUserCfg");
  const Value table = orm::define_table(holder, constant("ZR_TABLE_TWOFAUSERCFG"), kColumns);
  const Value record = orm::record_class("ZrTWOFAUserCfg.TWOFAUserCfg", kColumns).type();
  holder.type().set_attr("table_twofausercfg", table);
  holder.type().set_attr("TWOFAUserCfg", record);
  py::global("mapper")(record, table);
  holder.static_method("get_provisioning_uri", get_provisioning_uri, py::param("uuid"));
  holder.publish();
}
