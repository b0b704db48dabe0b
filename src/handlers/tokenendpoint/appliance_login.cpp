/*
 * Turns an appliance's session cookie into a login or a heartbeat answer. begin_appliance_login
 * collects the values and calls the handler method that leads to handle_extension_login. There the
 * host must be on the allowed list before the appliance is asked about the cookie, and both
 * refusals give the same 401. Only an accepted session goes on: a heartbeat is answered at once,
 * and a login passes the user's details to _create_sso_user.
 */
#include "handlers/tokenendpoint/appliance_login.hpp"

#include <optional>

#include "handlers/tokenendpoint/allowed_hosts.hpp"
#include "handlers/tokenendpoint/services.hpp"

namespace tarvo::handlers::token {
namespace {

/// The client names the appliance, so it must not be able to name one that it runs itself.
bool may_ask(const Value& host) {
  const Value allowed = setting("EXTENSION", "allowed_hosts", "default"_kw = "");
  // An empty setting allows no host, and the type test keeps a host that is not text from reaching
  // utf8.
  return allowed && host.is_text() && is_allowed_host(host.utf8(), allowed.utf8());
}

/// The appliance's description of the session; nothing when the host or the cookie is refused.
std::optional<Value> find_session(const Value& cookie, const Value& host) {
  if (!may_ask(host)) return std::nullopt;
  const auto [accepted, session] =
      py::unpack<2>(py::global("is_valid_extn_container_cookie")(cookie, host));
  if (!accepted) return std::nullopt;
  return session;
}

/// A heartbeat grants nothing, so its token is compared without being verified.
void answer_heartbeat(const Exchange& exchange, const Value& cookie, const Value& token) {
  // No token gives 200, since the cookie was already accepted; a token that is present must carry
  // that same cookie.
  if (token && tokenmint::unverified_claims(token).get("cookie") != cookie) {
    logger::error("cookie did not match. logging out");
    exchange.answer(401);
  } else {
    exchange.answer(200);
  }
}

bool is_administrator(const Value& user) {
  // The key alone is not enough: a None profile means no administrator.
  return user.contains("admin_prof") && !user["admin_prof"].is_none();
}

Value full_name_of(const Value& user) {
  const Value name = user.get("first_name", "") + " " + user.get("last_name", "");
  // With both names empty the joined text is a single space, which isspace catches, so the login
  // name stands in.
  return name.call("isspace") ? user["login_user"] : name;
}

}  // namespace

void begin_appliance_login(const Exchange& exchange, const Value& body, const Value& cookie,
                           const Value& source) {
  const Value host = exchange.headers()["EXTENSION_CONTAINER_HOSTNAME"];
  const Value forwarded = exchange.headers().get(constant("ZR_FORWARDED_AUTHORIZATION_HEADER"));
  // Without the header the empty value passes on as it is, and answer_heartbeat then skips the
  // comparison.
  const Value token = forwarded ? forwarded.call("replace", "Bearer ", "") : forwarded;
  const Value is_heartbeat = body ? body.get("heartbeat") : false;
  exchange.handler().call("_handle_extension_login", cookie, token, host, is_heartbeat, source);
}

void handle_extension_login(const Value& handler, const Value& cookie, const Value& token,
                            const Value& host, const Value& is_heartbeat, const Value& source) {
  const Exchange exchange(handler);
  const std::optional<Value> session = find_session(cookie, host);
  if (!session) {
    logger::error("Invalid cookie in the request");
    return exchange.answer(401, reply::render(reply::token_status(constant("ZR_INVALID_SESSION"))));
  }
  if (is_heartbeat) return answer_heartbeat(exchange, cookie, token);

  logger::debug("Cookie validation successful");
  const Value user = (*session)["result"][0]["data"];
  const bool is_admin = is_administrator(user);
  const Value full_name = full_name_of(user);
  handler.call("_create_sso_user", user["login_user"], is_admin, "user_full_name"_kw = full_name,
               "user_email"_kw = user.get("email", ""), "cookie"_kw = cookie, "source"_kw = source);
}

}  // namespace tarvo::handlers::token
