// handlerworkers.twofaresponse: the one-time codes that were sent to users.
#include <array>

#include "interop/orm.hpp"
#include "interop/platform.hpp"

using namespace tarvo;

namespace {

constexpr int kCodeLifetimeSeconds = 1800;

constexpr std::array kColumns{
    orm::Column{.name = "twofaresponse_id", .type = "Integer", .rule = orm::Rule::kPrimaryKey},
    orm::Column{.name = "uuid",
                .type = "String",
                .rule = orm::Rule::kRequired,
                .references = "userrecords.ZrUserInfo.UserInfo.uuid"},
    orm::Column{.name = "code", .type = "String"},
    orm::Column{.name = "expiration", .type = "DateTime"},
    orm::Column{.name = "available", .type = "Boolean"},
};

void delete_usable_codes(const Value& session, const Value& uuid) {
  const Value codes = py::global("TWOFAResponse");
  orm::where(session.call("query", codes),
             {orm::equal(codes.attr("uuid"), uuid), orm::equal(codes.attr("available"), true)})
      .call("delete");
  session.call("commit");
}

void add_code(const Value& session, const Value& uuid, const Value& code) {
  const Value expiration = utc::now() + utc::seconds(kCodeLifetimeSeconds);
  session.call("add",
               py::global("TWOFAResponse")("uuid"_kw = uuid, "code"_kw = py::to_text(code),
                                           "expiration"_kw = expiration, "available"_kw = true));
  session.call("commit");
}

/// Stores a code in place of the user's usable ones, which are gone even if storing then fails.
void save_twofa_response(const Value& uuid, const Value& code) {
  const Value manager = orm::new_manager();
  orm::in_session_of(manager, [&](const Value& session) { delete_usable_codes(session, uuid); });
  orm::in_session_of(manager, [&](const Value& session) { add_code(session, uuid, code); });
}

}  // namespace

TARVO_MODULE(twofaresponse) {
  py::import_from("sqlalchemy",
                  {"Column", "Integer", "String", "DateTime", "Boolean", "ForeignKey"});
  py::import_from("sqlalchemy.ext.declarative", {"declarative_base"});
  py::import_from("datetime", {"datetime", "timedelta"});
  py::import_from("utilities.zrsessionmanager", {"ZrSessionManager"});
  py::import_from("handlerworkers", {"userrecords"});
  py::import_from("utilities.zrconstants", {"ZrConstants"});

  orm::declare("TWOFAResponse", constant("ZR_TABLE_TWOFARESPONSE"), kColumns);
  py::def("save_twofa_response", save_twofa_response, py::param("uuid"), py::param("code"));
}
