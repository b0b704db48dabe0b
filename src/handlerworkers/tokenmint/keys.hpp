// Signing and checking, with the service key or a key given as text.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint::keys {

/// Signs RS256 with the service key. Moments in `claims` become epoch seconds, in place.
Value sign(const Value& claims);
Value sign(const Value& claims, const Value& key);

/// The claims of a token that the service key signed and whose times hold.
Value decode(const Value& token);

}  // namespace tarvo::tokenmint::keys
