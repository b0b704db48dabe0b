#include "handlerworkers/tokenmint/sessions.hpp"

#include "handlerworkers/tokenmint/token_table.hpp"
#include "handlerworkers/tokenmint/vocabulary.hpp"
#include "interop/orm.hpp"

namespace tarvo::tokenmint {
namespace {

using namespace token_table;

Value live(const Value& query) {
  return orm::where(query, {has_type(token_type::access()), is_available(), is_unexpired()});
}

}  // namespace

Value get_logged_in_user_count(const Value& access_type) {
  const Value user = py::load("handlerworkers.userrecords", "UserInfo");
  return orm::in_session([&](const Value& session) {
    Value users =
        live(session.call("query", column("uuid")).call("join", user, has_user(user.attr("uuid"))));
    if (access_type) users = orm::where(users, {orm::equal(user.attr("access_type"), access_type)});
    return users.call("distinct").call("count");
  });
}

Value get_sessions_for_users(const Value& user_uuids) {
  Value left_session;
  Value query = orm::in_session([&](const Value& session) {
    left_session = session;
    const Value tokens =
        live(session.call("query", column("uuid"), column("jti"), column("token")));
    return orm::where(tokens, {column("uuid").call("in_", user_uuids)}).call("distinct");
  });
  left_session.call("expunge_all");
  return query;
}

Value is_user_logged_in(const Value& uuid) {
  return orm::in_session([&](const Value& session) {
    return live(rows(session, {has_user(uuid)})).call("count") > 0;
  });
}

Value get_token_for_jti(const Value& jti) {
  return orm::in_session([&](const Value& session) {
    const Value row = rows(session, {has_id(jti)}).call("first");
    return row.is_none() ? py::none() : row.attr("token");
  });
}

Value get_logged_in_token_for_user(const Value& uuid) {
  return orm::in_session([&](const Value& session) {
    const Value row =
        newest(rows(session, {has_user(uuid), is_available(), has_type(token_type::access())}));
    if (row.is_none()) return py::tuple({py::none(), py::none()});
    return py::tuple({row.attr("jti"), row.attr("token")});
  });
}

}  // namespace tarvo::tokenmint
