// Tokens that open no session: they name no user and are not stored.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint {

/// A token for one e-mail address and its resources. It is signed with the routing agent's key
/// when the request names an agent whose key is installed, else with the service key.
Value generate_restricted_type_token(const Value& request);

/// A token for one URI and five minutes.
Value generate_temporary_token(const Value& allowed_uri);

}  // namespace tarvo::tokenmint
