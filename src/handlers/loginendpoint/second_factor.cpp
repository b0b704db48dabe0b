/*
 * Carries a login on from its token and code to the next factor or an access token.
 * log_in_with_code settles the token first, then the reset case, then the account, and only then
 * the code. check_code hands a right code to continue_login through the handler's
 * _process_twofa_request. continue_login sends the answer, and its result tells whether the login
 * is complete.
 */
#include "handlers/loginendpoint/second_factor.hpp"

namespace tarvo::handlers::login {
namespace {

// Each turn passes over one method, and no user has this many.
constexpr int kMaxTurns = 100;

Value refuse_token(const char* why) {
  logger::error(why);
  return reply::error(constant("ZR_INVALID_TOKEN"));
}

bool is_reset_token(const Value& claims) {
  return claims.get(constant("ZR_STATUS")) == constant("ZR_RESET");
}

Value resume_reset(const Value& token) {
  // The claims only say what the token is for, so the mint must confirm it before it is sent back.
  if (!tokenmint::is_valid_reset(token)) {
    return refuse_token("status is reset, but reset token not valid");
  }
  logger::debug("Reset token in the request is valid");
  return reply::incomplete(token, constant("ZR_RESET"));
}

Value login_id_of(const Value& uuid) { return directory().call("get_login_id_by_uuid", uuid); }

void check_code(const Attempt& attempt, const Value& uuid, const Value& token) {
  const Exchange& exchange = attempt.exchange;
  const Value login_id = login_id_of(uuid);
  const Value code = attempt.body["credentials"]["code"];
  const Value is_right =
      sequencer().call("verify_twofa_code", uuid, code, "request"_kw = exchange.request());

  if (!is_right) {
    const Value message = "2FA Code Verification Failed for user [" + login_id + "]";
    logger::error(message);
    publish(attempt, uuid, kLoginFailed, message);
    exchange.answer(reply::error(constant("ZR_INVALID_VER_CODE")));
  } else if (exchange.handler().call("_process_twofa_request", uuid, token)) {
    // Reached only when the login is complete. With two factors, the first right code makes the
    // handler return false after naming the second, and no success is published yet.
    publish(attempt, uuid, kLoginSuccess,
            "2FA Code Verification Successful for user [" + login_id + "]");
  }
}

}  // namespace

void log_in_with_code(const Attempt& attempt) {
  const Exchange& exchange = attempt.exchange;
  const Value token = credentials_of(attempt)[constant("ZR_TOKEN")];
  const Value claims = tokenmint::verify(token);
  if (token && tokenmint::is_revoked(claims)) return exchange.answer(refuse_token("Token revoked"));
  if (!claims) return exchange.answer(refuse_token("Token verification failed"));

  const Value uuid = claims[constant("ZR_UUID")];
  // A reset token ends here, ahead of the account and code checks: it leads to the password
  // change, not to an access token.
  if (is_reset_token(claims)) return exchange.answer(resume_reset(token));
  if (!account::is_available(uuid)) {
    return exchange.answer(refuse_unavailable(attempt, uuid, login_id_of(uuid)));
  }
  check_code(attempt, uuid, token);
}

bool continue_login(const Value& handler, const Value& uuid, const Value& token,
                    const Value& notice) {
  const Exchange exchange(handler);
  for (int turn = 0; turn < kMaxTurns; ++turn) {
    const Value next = sequencer().call("get_next_twofa_method", uuid);
    if (next.contains(constant("ZR_AUTH_SHORT"))) {
      exchange.answer(reply::success(tokenmint::issue(uuid), notice));
      return true;
    }
    const Value method = next[1];
    // True makes this the method to ask for; false moves on to the next turn. With one method
    // passed over and a second to ask for, turn 0 loops and turn 1 answers.
    if (sequencer().call("method_timeout_has_expired", uuid, method)) {
      exchange.answer(reply::incomplete(token, method));
      return false;
    }
  }
  // On the login route this reaches the ladder's Exception rung and becomes an internal-error
  // reply, where an unbounded loop would hang the request.
  py::raise(PyExc_RuntimeError, "The second-factor sequencer never named a step to take");
}

}  // namespace tarvo::handlers::login
