// Issuing the tokens that name a user and are stored.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint {

/// Signs and stores a token. A refresh passes the `jti` and `iat` of the token that it continues;
/// `custom_claims` are merged last and may replace standard ones.
Value generate_new_token(const Value& uuid, const Value& type, const Value& jti, const Value& iat,
                         const Value& custom_claims);

/// The token that a client holds between the password and its second factors.
Value generate_2fa_token(const Value& uuid);

}  // namespace tarvo::tokenmint
