#include "handlerworkers/tokenmint/token_table.hpp"

#include <array>

#include "interop/orm.hpp"
#include "interop/platform.hpp"

namespace tarvo::tokenmint::token_table {
namespace {

constexpr std::array kColumns{
    orm::Column{.name = "token_id", .type = "Integer", .rule = orm::Rule::kPrimaryKey},
    orm::Column{.name = "token", .type = "String"},
    orm::Column{.name = "token_create", .type = "DateTime"},
    orm::Column{.name = "token_expire", .type = "DateTime"},
    orm::Column{.name = "uuid", .type = "String", .rule = orm::Rule::kRequired},
    orm::Column{.name = "jti", .type = "String"},
    orm::Column{.name = "jti_available", .type = "BOOLEAN"},
    orm::Column{.name = "jti_createdate", .type = "DateTime"},
    orm::Column{.name = "type", .type = "String"},
};

Value record_class() { return py::global("Token"); }

}  // namespace

void declare() { orm::declare("Token", "token", kColumns); }

void store(const Value& token, const Value& claims, const Value& type) {
  const Value uuid = claims["uuid"];
  const Value jti = claims["jti"];
  const Value expires = utc::from_epoch(claims["exp"]);
  const Value created = utc::from_epoch(claims["iat"]);
  const Value row =
      record_class()("token"_kw = token, "token_create"_kw = created, "token_expire"_kw = expires,
                     "uuid"_kw = uuid, "jti"_kw = jti, "jti_available"_kw = true, "type"_kw = type);
  orm::in_session([&](const Value& session) { session.call("add", row); });
}

void purge(const Value& now) {
  // A token verifies throughout the second of its expiry. Were its rows to go sooner, a revoked
  // token would count as never revoked for that second, and could be refreshed.
  const Value this_second = now.call("replace", "microsecond"_kw = 0);
  orm::in_session([&](const Value& session) {
    rows(session, {orm::less(column("token_expire"), this_second)})
        .call("delete", "synchronize_session"_kw = false);
    session.call("commit");
  });
}

bool has_revoked_row(const Value& jti) {
  // Plain SQL, because every request asks this, and building a query costs more than running it.
  const Value count = orm::in_session([&](const Value& session) {
    return orm::execute(
               session,
               "SELECT count(*) FROM token WHERE jti = :jti AND jti_available = :available",
               py::dict({{"jti", jti}, {"available", false}}))
        .call("scalar");
  });
  return count != 0;
}

void revoke_id(const Value& session, const Value& jti) {
  orm::execute(session, "UPDATE token SET jti_available = :available WHERE jti = :jti",
               py::dict({{"available", false}, {"jti", jti}}));
}

void revoke_user(const Value& session, const Value& uuid) {
  orm::execute(session, "UPDATE token SET jti_available = :available WHERE uuid = :uuid",
               py::dict({{"available", false}, {"uuid", uuid}}));
}

Value rows(const Value& session, std::initializer_list<Value> conditions) {
  return orm::where(session.call("query", record_class()), conditions);
}

Value newest(const Value& query) {
  return query.call("order_by", py::global("desc")(column("token_create"))).call("first");
}

Value column(const char* name) { return record_class().attr(name); }

Value has_id(const Value& jti) { return orm::equal(column("jti"), jti); }
Value has_user(const Value& uuid) { return orm::equal(column("uuid"), uuid); }
Value has_type(const Value& type) { return orm::equal(column("type"), type); }
Value is_available() { return orm::equal(column("jti_available"), true); }
Value is_unexpired() { return orm::greater(column("token_expire"), utc::now()); }

}  // namespace tarvo::tokenmint::token_table
