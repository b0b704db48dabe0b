// The password road: the first request of every login.
#pragma once

#include "handlers/loginendpoint/attempt.hpp"

namespace tarvo::handlers::login {

/// Ends in a refusal, an access token, the first second factor or a forced password change.
void log_in_with_password(const Attempt& attempt);

/// (ok, message) for a (login id, password) pair, from the check that the user's type calls for.
Value check_credentials(const Value& login_and_password, const Value& uuid);

}  // namespace tarvo::handlers::login
