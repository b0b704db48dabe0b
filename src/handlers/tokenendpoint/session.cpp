/*
 * Reports on, or renews, a token that the client already holds. Both roads verify the token first,
 * and a failed verification leaves as an exception for the caller's error ladder instead of being
 * answered here. The account check is shared with the single sign-on login, which uses it for
 * returning users.
 */
#include "handlers/tokenendpoint/session.hpp"

#include "handlers/tokenendpoint/services.hpp"

namespace tarvo::handlers::token {

void report_status(const Exchange& exchange, const Value& token) {
  if (tokenmint::is_revoked(tokenmint::verify(token))) {
    logger::error("Invalid token in the request");
    exchange.answer(401, reply::render(reply::token_status(constant("ZR_INVALID_TOKEN"))));
  } else {
    exchange.answer(200, reply::render(reply::token_status(constant("ZR_ACTIVE"))));
  }
}

void refresh(const Exchange& exchange, const Value& token) {
  const Value claims = tokenmint::verify("token"_kw = token);
  // The account is checked before renewal, so a user locked since the login gets no new token.
  if (!admit_account(exchange, claims["uuid"])) return;

  if (const Value refreshed = tokenmint::refresh(token)) {
    logger::info("Token refreshed");
    exchange.answer(reply::success(refreshed));
  } else {
    logger::warning("Token could not be refreshed");
    exchange.answer(reply::unauthorized(constant("ZR_INVALID_TOKEN")));
  }
}

// On false the reply has already been sent, so the caller must return without answering again.
bool admit_account(const Exchange& exchange, const Value& uuid) {
  if (is_account_available(uuid)) return true;
  logger::error(constant("ZR_MSG_INVALID_UP"));
  exchange.answer(reply::invalid_credentials());
  return false;
}

}  // namespace tarvo::handlers::token
