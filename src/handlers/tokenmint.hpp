// The token service, as both endpoints call it.
#pragma once

#include "interop/module.hpp"

namespace tarvo::handlers::tokenmint {

inline constexpr py::Global issue{"tokenmint.generate_new_token"};
inline constexpr py::Global issue_second_factor{"tokenmint.generate_2fa_token"};
inline constexpr py::Global issue_reset{"tokenmint.generate_reset_token"};
inline constexpr py::Global issue_restricted{"tokenmint.generate_restricted_type_token"};
inline constexpr py::Global verify{"tokenmint.verify_token"};
inline constexpr py::Global is_revoked{"tokenmint.is_token_revoked"};
inline constexpr py::Global is_valid_reset{"tokenmint.validate_reset_token"};
inline constexpr py::Global refresh{"tokenmint.refresh_token"};

// Only the token endpoint imports these two, under their own names.
inline constexpr py::Global unverified_claims{"get_unverified_claims"};
inline constexpr py::Global caller_behind{"get_user_from_token"};

}  // namespace tarvo::handlers::tokenmint
