// Logouts asked for by platform services. Success has no answer of its own: an empty 200.
#pragma once

#include "handlers/exchange.hpp"

namespace tarvo::handlers::token {

/// Ends the session with this token id, of the user that the body names.
void log_out_session(const Exchange& exchange, const Value& jti);

/// Ends all sessions of the listed users for an administrator. The first failure is the answer,
/// but every user is tried.
void log_out_users(const Exchange& exchange, const Value& body);

}  // namespace tarvo::handlers::token
