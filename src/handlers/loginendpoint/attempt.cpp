/*
 * Holds the credentials lookup, audit events and refusals that the password and code roads share;
 * a refusal returns its reply and leaves the sending to the caller.
 */
#include "handlers/loginendpoint/attempt.hpp"

namespace tarvo::handlers::login {

Value credentials_of(const Attempt& attempt) { return attempt.body[constant("ZR_CREDENTIALS")]; }

void publish(const Attempt& attempt, const Value& uuid, const char* event, const Value& message) {
  publish_event("user_id"_kw = uuid, "source"_kw = attempt.source, "event"_kw = event,
                "message"_kw = message);
}

// The keyword varies with what is known: user_id carries a uuid, while user carries the login id
// when no uuid was found.
void record_refusal(const Attempt& attempt, const py::Argument& who, const Value& login_id,
                    const Value& reason) {
  logger::error(reason);
  publish_event(who, "source"_kw = attempt.source, "event"_kw = kLoginFailed,
                "message"_kw = "DB Login Failed for user [" + login_id + "]", "reason"_kw = reason);
}

// The log and the event name the user; the client's text does not.
Value refuse_unavailable(const Attempt& attempt, const Value& uuid, const Value& login_id) {
  record_refusal(attempt, "user_id"_kw = uuid, login_id,
                 "User " + py::to_text(login_id) + " is either inactive or locked");
  return reply::invalid_credentials("User inactive or locked");
}

}  // namespace tarvo::handlers::login
