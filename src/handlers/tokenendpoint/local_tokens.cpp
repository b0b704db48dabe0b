#include "handlers/tokenendpoint/local_tokens.hpp"

#include "handlers/tokenendpoint/services.hpp"

namespace tarvo::handlers::token {
namespace {

constexpr const char* kIdentificationKeyPath = "/opt/tarvo-auth/nuvhmac/keys/nuvpublic.key";

/// The key file in base64, as bytes. Read for each request, so a new file holds at once.
Value identification_key() {
  const Value text = read_text(rooted(kIdentificationKeyPath));
  return py::global("base64.b64encode")(text.call("encode", "utf-8"));
}

/// The socket's own peer. Behind a proxy the request's `remote_ip` is whatever a header says.
Value peer_address(const Exchange& exchange) {
  const Value address = exchange.request().attr("connection").attr("context").attr("address");
  // A Unix socket's peer has no IP address; Tornado reports it so.
  return address.is_instance(py::global("tuple")) ? address[0] : "0.0.0.0";
}

bool is_local(const Value& source) { return source == "127.0.0.1" || source == "localhost"; }

bool matches(const Value& shown, const Value& key) {
  return shown.is_text() &&
         py::load("hmac", "compare_digest")(shown.call("encode", "ascii", "replace"), key);
}

/// Whether the caller runs on this node; if not, the refusal is logged and answered.
bool admit_local_caller(const Exchange& exchange, const Value& body) {
  const Value key = identification_key();
  const Value source = peer_address(exchange);
  if (is_local(source) && matches(body.get("idKey"), key)) return true;

  const Value refusal = "Request is not allowed from this source: " + source;
  logger::warning(refusal);
  exchange.answer(reply::bad_request(refusal));
  return false;
}

bool is_local_user(const Value& uuid) {
  return static_cast<bool>(py::global("ZrUserInfo")().call("is_user_of_type", uuid,
                                                           user_type_index("ZR_USERTYPE_USER")));
}

Value report_token_reply(const Value& uuid) {
  const Value token = tokenmint::issue(uuid);
  logger::debug("Generated a new token for report schedule");
  return reply::success(token);
}

Value reset_token_reply(const Value& uuid) {
  if (!is_local_user(uuid)) {
    const Value refusal = constant("ZR_PASSWORD_CHANGE_NOT_ALLOWED");
    logger::warning(refusal);
    return reply::bad_request(refusal);
  }
  if (!is_account_available(uuid)) {
    logger::error("User is not active");
    return reply::invalid_credentials();
  }
  const Value token = tokenmint::issue_reset(uuid);
  if (!token) {
    const Value hours = py::to_text(property("P_RESET_LOCKTIME"));
    return reply::error("Reset password is blocked for this user for " + hours +
                            " hours due to multiple reset attempts",
                        http_status(401));
  }
  logger::debug("Generated a new token for uuid: " + uuid);
  return reply::success(token);
}

}  // namespace

void issue_local_token(const Exchange& exchange, const Value& body) {
  if (!admit_local_caller(exchange, body)) return;
  exchange.answer(body.get("isReport") ? report_token_reply(body["uuid"])
                                       : reset_token_reply(body.get("uuid")));
}

}  // namespace tarvo::handlers::token
