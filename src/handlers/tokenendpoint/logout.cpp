/*
 * Ends user sessions and answers only on failure. Each logout yields an (ok, message) pair, which
 * answer_failure turns into a bad-request reply unless the request already has an answer. One
 * session is ended by its id, while a list is worked through user by user, even after a failed
 * result.
 */
#include "handlers/tokenendpoint/logout.hpp"

#include "handlers/tokenendpoint/services.hpp"

namespace tarvo::handlers::token {
namespace {

constexpr py::Global end_sessions{"logout_user_sessions"};

void answer_failure(const Exchange& exchange, const Value& outcome) {
  const auto [ok, message] = py::unpack<2>(outcome);
  // The mark is on the request, so it holds across the loop in log_out_users: if users 2 and 3 of
  // three fail, the client gets the message for 2 and the one for 3 is dropped.
  if (!ok && !exchange.answered()) exchange.answer(reply::bad_request(message));
}

}  // namespace

void log_out_session(const Exchange& exchange, const Value& jti) {
  const Value uuid = exchange.parse_body()["uuid"];
  const Value source = exchange.headers().get(kAuditSourceHeader);
  answer_failure(exchange, end_sessions(uuid, jti, "source"_kw = source));
}

void log_out_users(const Exchange& exchange, const Value& body) {
  const Value headers = exchange.headers();
  if (!headers.get("X-Admin-User")) {
    exchange.handler().call("set_status", 403);
    return;
  }
  const Value users = body["users"];
  logger::debug("Request received to logout users " + py::to_text(users));

  const Value requester =
      tokenmint::caller_behind(headers.get(constant("ZR_FORWARDED_AUTHORIZATION_HEADER")));
  const Value source = headers.get(kAuditSourceHeader, "");
  const Value message = body.get("logout_message", py::global("DEFAULT_LOGOUT_MESSAGE"));
  for (const Value uuid : users) {
    answer_failure(exchange,
                   end_sessions(uuid, "is_force_logout"_kw = true, "source"_kw = source,
                                "logout_message"_kw = message, "requester_uuid"_kw = requester,
                                "logout_from_ch"_kw = true));
  }
}

}  // namespace tarvo::handlers::token
