/*
 * Answers a login POST by choosing a road and turning its errors into replies. serve_post parses
 * the body, route picks the code or the password road, and the road sends its own answer. An error
 * that escapes a road is logged and matched against kLadder, whose first fitting rung supplies the
 * reply.
 */
#include "handlers/loginendpoint/post.hpp"

#include <array>

#include "handlers/loginendpoint/attempt.hpp"
#include "handlers/loginendpoint/password.hpp"
#include "handlers/loginendpoint/second_factor.hpp"

namespace tarvo::handlers::login {
namespace {

Value invalid_credentials(const Value& /*error*/) { return reply::invalid_credentials(); }

Value internal_error(const Value& /*error*/) { return reply::error(constant("ZR_INTERNAL_ERROR")); }

// A bind can fail for other reasons than a wrong password; without the invalid-credentials mark in
// the first argument it counts as an internal error.
Value refused_bind(const Value& error) {
  const bool wrong_password =
      error.attr("args")[0].contains(constant("ZR_LDAP_INVALIDCREDENTIALS"));
  return wrong_password ? invalid_credentials(error) : internal_error(error);
}

Value application_error(const Value& error) {
  return reply::error(error.attr("errormsg"), http_status(500));
}

Value forbidden(const char* message) { return reply::error(constant(message), http_status(403)); }

// The first match wins, and Exception takes nearly everything, so it must stay last or the rungs
// after it would be dead.
constexpr std::array kLadder{
    Rung{.kind = "LDAPBindError", .reply = refused_bind},
    Rung{.kind = "LDAPInvalidPortError", .reply = invalid_credentials},
    Rung{.kind = "LDAPPasswordIsMandatoryError", .reply = invalid_credentials},
    Rung{.kind = "jose.jwt.ExpiredSignatureError",
         .reply = [](const Value&) { return forbidden("ZR_TOKEN_EXPIRED"); }},
    Rung{.kind = "jose.jwt.jws.JWSError",
         .reply = [](const Value&) { return forbidden("ZR_INVALID_TOKEN"); }},
    Rung{.kind = "ZrException", .reply = application_error},
    Rung{.kind = "Exception", .reply = internal_error},
};

void route(const Attempt& attempt) {
  // Only the key's presence counts: an empty code still takes the code road.
  if (credentials_of(attempt).contains(constant("ZR_CODE"))) {
    log_in_with_code(attempt);
  } else {
    log_in_with_password(attempt);
  }
}

}  // namespace

void serve_post(const Value& handler) {
  const Exchange exchange(handler);
  // Parsed outside try_except, so the ladder never sees a parser error.
  const Attempt attempt{.exchange = exchange,
                        .body = exchange.parse_body(),
                        .source = exchange.headers().get(kAuditSourceHeader, "")};
  py::try_except([&] { route(attempt); },
                 [&](const Value& error) {
                   logger::exception(error);
                   attempt.exchange.answer(reply_to(error, kLadder));
                 });
}

}  // namespace tarvo::handlers::login
