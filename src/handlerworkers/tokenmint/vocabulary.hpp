// The words that the token service's files share.
#pragma once

#include "interop/module.hpp"

namespace tarvo::tokenmint {

namespace token_type {
inline Value access() { return py::global("AUTH_TOKEN_TYPE"); }
inline Value single_sign_on() { return py::global("SAML_TOKEN_TYPE"); }
inline Value reset() { return py::global("RESET_TOKEN_TYPE"); }
inline Value second_factor() { return py::global("TWO_FA_TOKEN_TYPE"); }
inline Value restricted() { return py::global("RESTRICTED_TOKEN_TYPE"); }
inline Value temporary() { return py::global("TEMPORARY_TOKEN_TYPE"); }
}  // namespace token_type

/// The module's operations as they call each other: by name, so that a host's rebinding holds.
namespace own {
inline constexpr py::Global issue{"generate_new_token"};
inline constexpr py::Global store{"persist_user_token"};
inline constexpr py::Global verify{"verify_token"};
inline constexpr py::Global is_revoked{"is_token_revoked"};
inline constexpr py::Global is_refreshable{"is_token_refreshable"};
inline constexpr py::Global revoke{"invalidate_jti"};
}  // namespace own

inline Value new_token_id() { return py::global("getuuid")().attr("hex"); }

/// A moment as whole epoch seconds, the form it has in a claim.
inline Value epoch_seconds(const Value& moment) {
  return py::global("timegm")(moment.call("utctimetuple"));
}

}  // namespace tarvo::tokenmint
