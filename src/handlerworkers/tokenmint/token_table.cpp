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

constexpr int kMaxClockDifferenceMinutes = 5;

Value record_class() { return py::global("Token"); }

/// Commits `update`, then repeats it until it finds no row left.
///
/// An update misses rows that refreshes store while it runs, and those refreshes do not see it
/// until it commits. A repeat catches them, and a refresh that stores later sees the revocation and
/// revokes its own row. One is due even if the first update found nothing, as it may have waited
/// for another logout; and one that finds a row may have met a new session, so it needs its own.
void revoke(const char* update, const Value& parameters) {
  const auto revoke_rows = [&] {
    return orm::in_session([&](const Value& session) {
      return orm::execute(session, update, parameters).attr("rowcount");
    });
  };
  revoke_rows();
  while (revoke_rows() > 0) {
  }
}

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
  // A token verifies throughout the second of its expiry, by the slowest node's clock. Were its
  // rows to go sooner, a revoked token would count as never revoked, and could be refreshed.
  const Value limit =
      now.call("replace", "microsecond"_kw = 0) - utc::minutes(kMaxClockDifferenceMinutes);
  orm::in_session([&](const Value& session) {
    orm::execute(session, "DELETE FROM token WHERE token_expire < :limit",
                 py::dict({{"limit", limit}}));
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

bool has_row_of(const Value& claims) {
  const Value same_expiry = orm::equal(column("token_expire"), utc::from_epoch(claims["exp"]));
  const Value count = orm::in_session([&](const Value& session) {
    return rows(session, {has_id(claims["jti"]), same_expiry}).call("count");
  });
  return count != 0;
}

void revoke_id(const Value& jti) {
  revoke("UPDATE token SET jti_available = FALSE WHERE jti = :jti AND jti_available IS NOT FALSE",
         py::dict({{"jti", jti}}));
}

void revoke_user(const Value& uuid) {
  revoke("UPDATE token SET jti_available = FALSE WHERE uuid = :uuid AND jti_available IS NOT FALSE",
         py::dict({{"uuid", uuid}}));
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
