/*
 * Sends each POST, PUT and DELETE for the token endpoint down its road and turns exceptions into
 * replies. The routes choose by what the body contains, and the order of their tests decides both
 * precedence and which requests need a signature. They run inside serve, which gives them one
 * Exchange and answers a failure only if nothing has been answered yet. Code called from a route
 * can therefore throw instead of building its own error reply.
 */
#include "handlers/tokenendpoint/verbs.hpp"

#include <array>

#include "handlers/exchange.hpp"
#include "handlers/tokenendpoint/appliance_login.hpp"
#include "handlers/tokenendpoint/local_tokens.hpp"
#include "handlers/tokenendpoint/logout.hpp"
#include "handlers/tokenendpoint/restricted.hpp"
#include "handlers/tokenendpoint/session.hpp"

namespace tarvo::handlers::token {
namespace {

// Takes the name of a constant, not the text for the client.
Value error_reply(const char* message) { return reply::error(constant(message)); }

// Keep specific kinds above general ones: JWSSignatureError derives from JWSError, and Exception
// covers every other rung, so it stays last.
constexpr std::array kLadder{
    Rung{.kind = "jose.jwt.JWTClaimsError",
         .reply = [](const Value&) { return error_reply("ZR_TOKEN_CLAIMS_ERROR"); }},
    Rung{.kind = "jose.jwt.jws.JWSSignatureError",
         .reply = [](const Value&) { return error_reply("ZR_TOKEN_SIGNATURE"); }},
    Rung{.kind = "jose.jwt.ExpiredSignatureError",
         .reply = [](const Value&) { return error_reply("ZR_TOKEN_EXPIRED"); }},
    Rung{.kind = "jose.jwt.jws.JWSError",
         .reply = [](const Value&) { return error_reply("ZR_INVALID_TOKEN"); }},
    // Using a value that the request should have carried.
    Rung{
        .kind = "AttributeError",
        .reply = [](const Value&) { return reply::unauthorized(constant("ZR_NO_DATA_PROVIDED")); }},
    Rung{.kind = "Exception",
         .reply = [](const Value&) { return error_reply("ZR_CRITICAL_ERROR_OCCURRED"); }},
};

/// Runs a verb inside the ladder. A request that already has its answer gets no second one.
template <class Verb>
void serve(const Value& handler, Verb verb) {
  const Exchange exchange(handler);
  py::try_except([&] { verb(exchange); },
                 [&](const Value& error) {
                   // Logged even when the reply has already gone, since the client can then no
                   // longer be told.
                   logger::exception(error);
                   if (!exchange.answered()) exchange.answer(reply_to(error, kLadder));
                 });
}

/// Whether a platform service signed the request; if not, the refusal is logged and answered.
bool admit_service(const Exchange& exchange, const py::Global& log) {
  const Value verdict = py::global("hmacauthorizer.authorize")(exchange.request());
  // The verdict is a pair: whether the request is admitted, and the message for the refusal.
  if (verdict[0]) return true;
  log("HMAC authentication failed for request");
  exchange.answer(reply::unauthorized(verdict[1]));
  return false;
}

bool asks_for(const Value& body, const char* action) {
  return body.contains("action") && body["action"] == action;
}

void route_post(const Exchange& exchange) {
  logger::info("POST request for TokenEndpoint received");
  const Value body = exchange.parse_body();
  // Must stay above the signature check, because clients ask for a status without signing.
  if (asks_for(body, "get_status")) return report_status(exchange, body.get(constant("ZR_TOKEN")));

  if (!admit_service(exchange, logger::error)) return;
  if (asks_for(body, "logout")) return log_out_users(exchange, body);
  if (asks_for(body, "generate_restricted_token")) {
    return issue_restricted_token(exchange, body.get("data"));
  }
  // The fallback: a signed body with another action, or with none, is treated as a request for a
  // local token.
  issue_local_token(exchange, body);
}

void route_put(const Exchange& exchange) {
  logger::info("PUT request received for TokenEndpoint");
  const Value body = exchange.parse_body();
  const Value cookie = exchange.headers().get("Cookie");
  const Value source = exchange.headers().get(kAuditSourceHeader);

  // A body with both tokens is a refresh; the portal token is then ignored.
  if (body && body.contains(constant("ZR_TOKEN"))) {
    refresh(exchange, body[constant("ZR_TOKEN")]);
  } else if (body && body.contains(constant("ZR_PORTAL_TOKEN"))) {
    // Goes through the handler's own method, not straight to the C++ function, so a handler that
    // replaces the method is respected.
    exchange.handler().call("_handle_portal_login", body[constant("ZR_PORTAL_TOKEN")], source);
  } else if (!py::global("is_mol_running_as_extension")) {
    exchange.answer(400);
  } else if (!cookie) {
    exchange.answer(401);
  } else {
    begin_appliance_login(exchange, body, cookie, source);
  }
}

}  // namespace

void serve_post(const Value& handler) { serve(handler, route_post); }

void serve_put(const Value& handler) { serve(handler, route_put); }

void serve_delete(const Value& handler, const Value& jti) {
  // Capturing jti by reference is sound because serve runs the verb before it returns.
  serve(handler, [&](const Exchange& exchange) {
    logger::info("DELETE request received for TokenEndpoint");
    if (admit_service(exchange, logger::debug)) log_out_session(exchange, jti);
  });
}

}  // namespace tarvo::handlers::token
