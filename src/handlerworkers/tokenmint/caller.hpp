// Naming who stands behind a request.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint {

/// A token's payload with nothing checked: not to be trusted.
Value get_unverified_claims(const Value& token);

/// The uuid behind "Bearer <token>" or "Zr <API-key proof>"; None when nobody can be named.
Value get_user_from_token(const Value& authorization);

}  // namespace tarvo::tokenmint
