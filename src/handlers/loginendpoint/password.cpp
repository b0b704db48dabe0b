/*
 * Takes a first login request from login id and password to one answer. The login id is looked up,
 * the account's availability checked, and only then the password, by a checker chosen from the
 * user type. A right password is recorded before the second factors are queried; pending ones hand
 * the answer to _process_twofa_request, and otherwise grant issues a token. The refusal helpers
 * log and publish, and return a reply for log_in_with_password to send.
 */
#include "handlers/loginendpoint/password.hpp"

namespace tarvo::handlers::login {
namespace {

/// Who the client says it is. Everything is None when the credentials hold no login id.
struct Claimant {
  Value login_id;
  Value login_and_password;
  Value uuid;
};

Claimant look_up(const Value& credentials) {
  const Value login_id = credentials[constant("ZR_LOGIN_ID_NO_SPACE")];
  return {.login_id = login_id,
          .login_and_password = py::tuple({login_id, credentials[constant("ZR_PASSWORD")]}),
          .uuid = directory().call("get_uuid_by_loginid", login_id)};
}

Value refuse_unknown(const Attempt& attempt, const Value& login_id) {
  // There is no uuid to report, so the event carries the login id under user.
  record_refusal(attempt, "user"_kw = login_id, login_id,
                 "User " + py::to_text(login_id) + " does not exist in the system");
  return reply::error(constant("ZR_MSG_INVALID_UP"));
}

Value refuse_wrong_password(const Attempt& attempt, const Claimant& user, const Value& message) {
  logger::error(message);
  // The guess counts even when the publisher fails, or no account would lock meanwhile.
  py::try_finally(
      [&] {
        publish(attempt, user.uuid, kLoginFailed, message);
        return py::none();
      },
      [&] {
        account::record_failure(user.uuid, user.login_id, "audit_source"_kw = attempt.source);
      });
  return reply::invalid_credentials();
}

void record_right_password(const Attempt& attempt, const Value& uuid, const Value& message) {
  const Value acknowledgement = constant("ZR_VM_CONFIG_FAILURE_ACKNOWLEDGED");
  // The key must be present and its value truthy; a false acknowledgement notifies nobody.
  if (attempt.body.contains(acknowledgement) && attempt.body[acknowledgement]) {
    py::global("notify_config_vm_failure_acknowledged")();
  }
  // Published for the password alone: with second factors pending, the code road publishes another
  // success event once they are done.
  publish(attempt, uuid, kLoginSuccess, message);
  account::record_success(uuid);
  // Must come before has_pending_second_factor asks the sequencer, so that its answer reflects the
  // reset.
  sequencer().call("reset_twofa_methods", uuid);
  sequencer().call("update_processed_flag_for_auth_method", uuid);
}

bool has_pending_second_factor(const Value& uuid) {
  return sequencer().call("has_twofa_methods_by_uuid", "uuid"_kw = uuid) &&
         !sequencer().call("all_twofa_methods_satisfied", uuid);
}

void start_second_factors(const Exchange& exchange, const Value& uuid) {
  const Value token = tokenmint::issue_second_factor(uuid);
  // Runs the step before the handler call, which sends the answer itself: the next method with
  // this token, or an access token if none is left.
  sequencer().call("execute_next_twofa", uuid, "request"_kw = exchange.request());
  exchange.handler().call("_process_twofa_request", uuid, token, "message"_kw = py::none());
}

Value grant(const Value& uuid) {
  if (account::must_change_password(uuid)) {
    return reply::incomplete(tokenmint::issue(uuid, py::global("RESET_TOKEN_TYPE")),
                             constant("ZR_RESET"));
  }
  return reply::success(tokenmint::issue(uuid), py::none());
}

}  // namespace

void log_in_with_password(const Attempt& attempt) {
  const Exchange& exchange = attempt.exchange;
  const Value credentials = credentials_of(attempt);
  Claimant user;
  if (credentials.contains(constant("ZR_LOGIN_ID_NO_SPACE"))) {
    user = look_up(credentials);
    if (!user.uuid) return exchange.answer(refuse_unknown(attempt, user.login_id));
  }
  // Stands before the password check, so a guess at a locked account reaches no checker and adds
  // no failure.
  if (!account::is_available(user.uuid)) {
    return exchange.answer(refuse_unavailable(attempt, user.uuid, user.login_id));
  }

  // The message comes with either result: it is the failure's log text or the success event's.
  const auto [is_right, message] =
      py::unpack<2>(py::global("_process_login")(user.login_and_password, user.uuid));
  if (!is_right) return exchange.answer(refuse_wrong_password(attempt, user, message));

  record_right_password(attempt, user.uuid, message);
  if (has_pending_second_factor(user.uuid)) return start_second_factors(exchange, user.uuid);
  exchange.answer(grant(user.uuid));
}

Value check_credentials(const Value& login_and_password, const Value& uuid) {
  const Value checker = py::global("AuthUtil")();
  const Value type = py::global("ZrUserInfo")().call("get_user_type", uuid);
  const auto is = [&](const char* member) { return type == user_type_index(member); };

  if (is("ZR_USERTYPE_LDAP")) return checker.call("isldaplogin", login_and_password);
  if (is("ZR_USERTYPE_USER") || is("ZR_DASHBOARD_USER")) {
    return checker.call("isdblogin", login_and_password, uuid);
  }
  if (is("ZR_USERTYPE_RADIUS")) return checker.call("radius_login", login_and_password);
  // Reached by any type not named above. The false makes the caller treat it as a wrong password,
  // so the attempt is published and counted as a failure.
  return py::tuple({false, "SSO user can not be authenticated directly on Molvaren."});
}

}  // namespace tarvo::handlers::login
