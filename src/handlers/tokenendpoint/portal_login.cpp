/*
 * Turns a portal token into a single sign-on login. PortalClient judges the token; a refusal ends
 * in a 401 that carries the portal's address if the client's metadata has one. Otherwise the user
 * record in the answer is reduced to the arguments of the handler's _create_sso_user, which takes
 * over the login and its reply.
 */
#include "handlers/tokenendpoint/portal_login.hpp"

#include "handlers/exchange.hpp"

namespace tarvo::handlers::token {
namespace {

Value portal_url(const Value& client) {
  const Value metadata = client.call("get_metadata");
  // Each level is tested before the next is read, so absent or partial metadata yields None in
  // place of an error.
  const bool known =
      metadata && metadata.contains("meta") && metadata["meta"].contains("PORTAL_URL");
  return known ? metadata["meta"]["PORTAL_URL"] : py::none();
}

void refuse(const Exchange& exchange, const Value& url) {
  logger::error("Invalid portal token in the request");
  exchange.answer(
      401, reply::render(reply::token_status(constant("ZR_INVALID_TOKEN"), "portal_url"_kw = url)));
}

// The comparison ignores case, so "Admin" counts. A record without a permission is an ordinary
// user.
bool is_administrator(const Value& user) {
  return user.contains("user_permission") && user["user_permission"].call("lower") == "admin";
}

}  // namespace

void handle_portal_login(const Value& handler, const Value& portal_token, const Value& source) {
  const Value client = py::global("PortalClient")(py::global("logger"));
  const auto [accepted, answer] = py::unpack<2>(client.call("is_valid_portal_token", portal_token));
  if (!accepted) return refuse(Exchange(handler), portal_url(client));

  logger::debug("Portal token validation successful");
  // The record is read only after acceptance. Fields taken with [] must be present, while those
  // taken with get may be missing and then pass on as None.
  const Value user = answer["result"];
  const bool is_admin = is_administrator(user);
  const Value email = user["user_email"];
  const Value portals = user["portals"];
  // The email serves twice, as login id and as address. No cookie is passed from here.
  handler.call("_create_sso_user", email, is_admin, user.get("post_params"), user.get("user_name"),
               email, "portals"_kw = portals, "logout_url"_kw = user["logout_url"],
               "source"_kw = source);
}

}  // namespace tarvo::handlers::token
