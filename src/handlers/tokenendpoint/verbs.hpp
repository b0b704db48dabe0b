// The three verbs: which road a request takes, and the one ladder that answers their failures.
#pragma once

#include "interop/value.hpp"

namespace tarvo::handlers::token {

/// A token's status for anyone; for signed requests, logouts and new tokens.
void serve_post(const Value& handler);

/// A refresh, or a single-sign-on login.
void serve_put(const Value& handler);

/// The end of one session, for a signed request.
void serve_delete(const Value& handler, const Value& jti);

}  // namespace tarvo::handlers::token
