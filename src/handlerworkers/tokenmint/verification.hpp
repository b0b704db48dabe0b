// Checking, refreshing and revoking tokens.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint {

/// The claims of a genuine, unexpired token; the token library's errors pass through.
///
/// The token must be of `wanted_type` or, without one, neither restricted nor temporary.
/// Revocation is a check of its own: see is_token_revoked.
Value verify_token(const Value& token, const Value& wanted_type);

/// A new token for the same session, or None when the session was revoked or has run its length.
Value refresh_token(const Value& token);

bool is_token_refreshable(const Value& claims);
bool is_token_revoked(const Value& claims);

/// Revokes by the first argument given: a token's id, that id, or every id of that user.
void invalidate_jti(const Value& token, const Value& jti, const Value& uuid);

}  // namespace tarvo::tokenmint
