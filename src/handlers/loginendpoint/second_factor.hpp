// The code road: a client returns in the middle of a login with its token and a code.
#pragma once

#include "handlers/loginendpoint/attempt.hpp"

namespace tarvo::handlers::login {

/// Ends in a refusal, the next second factor or an access token. A returning reset token is sent
/// on to the password change.
void log_in_with_code(const Attempt& attempt);

/// After a step that succeeded, answers the access token (true) or names the next method (false).
bool continue_login(const Value& handler, const Value& uuid, const Value& token,
                    const Value& notice);

}  // namespace tarvo::handlers::login
