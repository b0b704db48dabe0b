// Password-reset tokens, and the lock-out of users who ask for too many.
//
// Each request revokes the user's previous reset token and counts on from it. The lock-out has no
// table: it travels in the claims `count` and `locked_until`, and lasts no longer than their token.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint {

/// The user's next reset token, or None while the user's requests are locked.
Value generate_reset_token(const Value& uuid);

/// Whether a token is a reset token that has not been withdrawn.
Value validate_reset_token(const Value& token);

void invalidate_reset_token(const Value& token);

}  // namespace tarvo::tokenmint
